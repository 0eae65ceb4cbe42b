/*
 * Draws the program's icon in code, so that no image file is needed, and lays out the about box
 * with it. The dialog shows the icon beside two lines of text, with OK below to accept.
 */
#include "img/viewer/qt/aboutDlg.h"
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

QIcon MorwickIcon()
{
  QPixmap pixmap(32, 32);
  QPainter painter(&pixmap);
  // The sixteen 8-pixel squares must cover the whole pixmap, because a new QPixmap has undefined
  // contents. Square (0,0) has an even sum and is grey, (1,0) an odd one and is blue.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      painter.fillRect(x * 8, y * 8, 8, 8, (x + y) % 2 ? QColor(64, 96, 160) : QColor(200, 200, 200));
  return QIcon(pixmap);
}

CAboutDlg::CAboutDlg(QWidget *parent) : QDialog(parent)
{
  setWindowTitle(QStringLiteral("About morwick"));
  auto *icon = new QLabel;
  icon->setPixmap(MorwickIcon().pixmap(32, 32));
  auto *name = new QLabel(QStringLiteral("Morwick 2.0"));
  name->setObjectName(QStringLiteral("version"));
  auto *notice = new QLabel(QStringLiteral("Copyright (C) Haldrune"));
  auto *texts = new QVBoxLayout;
  texts->addWidget(name);
  texts->addWidget(notice);
  auto *row = new QHBoxLayout;
  row->addWidget(icon, 0, Qt::AlignTop);
  row->addLayout(texts);
  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(row);
  layout->addWidget(buttons);
  setLayout(layout);
}
