#pragma once
#include <string>

// Collects the conversion request from the command line: the "-convert"
// flag (compared ignoring case) followed by a source and a destination.
class CMorwickCommandLineInfo
{
  std::string _source;
  std::string _destination;
  int _state = 0; // 0 idle, 1 next plain argument is the source, 2 the destination
  bool _failed = false;

public:
  void ParseParam(const char *text, bool isFlag, bool isLast);
  // Converts when both paths are known; true when it ran, whatever its
  // outcome (Failed tells that), false when a path is missing.
  bool RunConversion();
  bool Failed() const { return _failed; }
  const std::string &Source() const { return _source; }
  const std::string &Destination() const { return _destination; }
};
