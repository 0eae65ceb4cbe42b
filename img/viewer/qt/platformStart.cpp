/*
 * Runs the toolkit's start with a message handler that stores messages instead of printing them. A
 * fatal message ends the process inside the handler; otherwise the earlier handler is put back and
 * the stored messages are replayed through it in order.
 */
#include "img/viewer/qt/platformStart.h"
#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>
#include "essentials/appFrame.h"
#include "img/viewer/startup.h"

namespace
{
struct HeldMessage
{
  QtMsgType type;
  std::string file, function, category, text;
  int line;
};
std::vector<HeldMessage> held;

void HoldMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
  // Qt may leave the context's pointers null, and a std::string cannot be made from null.
  auto str = [](const char *s) { return std::string(s ? s : ""); };
  held.push_back({type, str(context.file), str(context.function), str(context.category), text.toStdString(),
                  context.line});
  if (type != QtFatalMsg) return;
  // The toolkit would abort now: no platform could start.
  for (const HeldMessage &m : held) LogMessage("Window toolkit: %s", m.text.c_str());
  // _exit does not flush the stdio buffers, so both streams are flushed by hand.
  fflush(stdout);
  fputs(NoDisplayMessage, stderr);
  fflush(stderr);
  _exit(1);
}

void PassOn(const HeldMessage &m)
{
  QMessageLogger logger(m.file.empty() ? nullptr : m.file.c_str(), m.line,
                        m.function.empty() ? nullptr : m.function.c_str(), m.category.c_str());
  switch (m.type)
  {
  case QtDebugMsg: logger.debug("%s", m.text.c_str()); break;
  case QtInfoMsg: logger.info("%s", m.text.c_str()); break;
  case QtWarningMsg: logger.warning("%s", m.text.c_str()); break;
  default: logger.critical("%s", m.text.c_str()); break;
  }
}
} // namespace

void StartPlatform(const std::function<void()> &start)
{
  held.clear();
  QtMessageHandler previous = qInstallMessageHandler(HoldMessage);
  start();
  // Must come before the replay, or PassOn would only fill the held list again.
  qInstallMessageHandler(previous);
  std::vector<HeldMessage> messages;
  messages.swap(held);
  for (const HeldMessage &m : messages) PassOn(m);
}
