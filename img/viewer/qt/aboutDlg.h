#pragma once
#include <QDialog>
#include <QIcon>

// The program's icon: a small checkered texture.
QIcon MorwickIcon();

// The about box: the icon, "Morwick 2.0", the maker's notice and OK.
class CAboutDlg : public QDialog
{
public:
  explicit CAboutDlg(QWidget *parent = nullptr);
};
