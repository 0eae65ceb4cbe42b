#pragma once
#include <memory>

// State behind a paused evaluation's message pump: two flags and a block
// owned by it (freed at exit). The two hooks do nothing here.
struct MessagePumpState
{
  bool pumping = false;
  bool quitRequested = false;
  std::unique_ptr<char[]> block;

  void BeforePump() {}
  void AfterPump() {}
};

extern MessagePumpState GlobalMessagePumpState;
