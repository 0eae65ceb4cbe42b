/*
 * Plays the user and the desktop for the viewer under test. Each question, prompt and view update
 * is recorded before it is answered or passed on, and answers are used up in the order they were
 * queued. Settings live in plain maps, while posted tasks wait behind a mutex until the test runs
 * them.
 */
#include "tests/viewer/scriptedViewerHost.h"
#include "img/viewer/consoleViewerHost.h"
#include "platform/dynamicLibrary.h"

ViewerHost::Answer ScriptedViewerHost::AskYesNoCancel(const std::string &text)
{
  questions.push_back(text);
  if (questionAnswers.empty()) return Answer::Cancel;
  Answer answer = questionAnswers.front();
  questionAnswers.pop_front();
  return answer;
}

bool ScriptedViewerHost::PromptFileName(const FilePrompt &prompt, std::string &path)
{
  prompts.push_back(prompt);
  // Without a queued answer, path keeps the caller's value.
  if (promptAnswers.empty()) return false;
  path = promptAnswers.front();
  promptAnswers.pop_front();
  return true;
}

void ScriptedViewerHost::PostToWindowThread(std::function<void()> task)
{
  std::lock_guard<std::mutex> lock(_postedMutex);
  _posted.push_back(std::move(task));
}

int ScriptedViewerHost::RunPostedTasks()
{
  // The queue is swapped out under the lock and run without it, so a task may post another without
  // deadlock. The new one waits for the next call and is not counted in this one.
  std::deque<std::function<void()>> tasks;
  {
    std::lock_guard<std::mutex> lock(_postedMutex);
    tasks.swap(_posted);
  }
  for (auto &task : tasks) task();
  return static_cast<int>(tasks.size());
}

void ScriptedViewerHost::UpdateViews(ViewUpdate what)
{
  viewUpdates.push_back(what);
  // The update is already recorded when the callback runs.
  if (onUpdateViews) onUpdateViews(what);
}

int ScriptedViewerHost::GetProfileInt(const std::string &section, const std::string &key, int defaultValue)
{
  auto it = profile.find(section + "/" + key);
  return it == profile.end() ? defaultValue : ParseProfileInt(it->second, defaultValue);
}

std::string ScriptedViewerHost::GetProfileString(const std::string &section, const std::string &key,
                                                 const std::string &defaultValue)
{
  auto it = profile.find(section + "/" + key);
  return it == profile.end() ? defaultValue : it->second;
}

bool ScriptedViewerHost::WriteProfileInt(const std::string &section, const std::string &key, int value)
{
  return WriteProfileString(section, key, std::to_string(value));
}

bool ScriptedViewerHost::WriteProfileString(const std::string &section, const std::string &key,
                                            const std::string &value)
{
  profile[section + "/" + key] = value;
  return true;
}

bool ScriptedViewerHost::ReadMachineValue(const std::string &keyPath, const std::string &valueName,
                                          std::string &value)
{
  auto it = machine.find(keyPath + "/" + valueName);
  // A missing value leaves the output untouched.
  if (it == machine.end()) return false;
  value = it->second;
  return true;
}

DynamicLibraries &ScriptedViewerHost::Libraries() { return libraries ? *libraries : SystemDynamicLibraries(); }
