#pragma once
#include <string>
#include <vector>

// Collects the conversion request from the command line: the "-convert"
// flag (compared ignoring case) followed by a source and a destination.
class CMorwickCommandLineInfo
{
  std::string _source;
  std::string _destination;
  int _state = 0; // 0 idle, 1 next plain argument is the source, 2 the destination
  bool _failed = false;
  // What decides whether the line is one conversion: the number of convert
  // switches followed by a plain argument, the plain arguments after the
  // latest switch, and the plain arguments other than the first two after
  // the first switch (the ones a refusal names).
  int _switchesWithPaths = 0;
  int _pathsAfterSwitch = 0;
  int _plainCount = 0;
  bool _switchSeen = false;
  std::vector<std::string> _unplaced;

public:
  void ParseParam(const char *text, bool isFlag, bool isLast);
  // A line with the switch that holds more than two plain arguments, or the
  // switch twice with paths after each, asks for more than one conversion:
  // it converts nothing, since with a shell glob the second path is usually
  // a source that a conversion would overwrite.
  bool Refused() const;
  // The line that tells a refused command line, line end included.
  std::string RefusalMessage() const;
  // Converts when both paths are known and the line is not refused; true
  // when it ran, whatever its outcome (Failed tells that), false otherwise.
  bool RunConversion();
  bool Failed() const { return _failed; }
  const std::string &Source() const { return _source; }
  const std::string &Destination() const { return _destination; }
};
