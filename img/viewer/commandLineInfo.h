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
  // latest switch, the plain arguments other than the first two after the
  // first switch (the ones a refusal names), whether a source and a
  // destination were given (empty or not), and the other switches as typed.
  int _switchesWithPaths = 0;
  int _pathsAfterSwitch = 0;
  int _plainCount = 0;
  bool _switchSeen = false;
  bool _sourceGiven = false;
  bool _destinationGiven = false;
  std::vector<std::string> _unplaced;
  std::vector<std::string> _otherSwitches;

  // What is wrong with the given source and destination; empty when nothing.
  std::string PathProblems() const;

public:
  // argument is the whole argument as typed (null: "-" and the flag text).
  void ParseParam(const char *text, bool isFlag, bool isLast, const char *argument = nullptr);
  // The line holds the convert switch: it converts or is refused, and never
  // opens a window.
  bool Converting() const { return _switchSeen; }
  // A line with the switch that is not exactly one conversion converts
  // nothing: more than two plain arguments, or the switch twice with paths
  // after each (with a shell glob the second path is usually a source that
  // a conversion would overwrite), or a source or destination that is
  // missing or empty. Other switches are skipped; the refusal of a line
  // that lacks a path names them, since a file name that begins with "-"
  // is one.
  bool Refused() const { return !RefusalMessage().empty(); }
  // The line that tells why the command line is refused, line end included;
  // empty when it is not.
  std::string RefusalMessage() const;
  // Converts when the line holds the switch and is not refused; true when it
  // ran, whatever its outcome (Failed tells that), false otherwise.
  bool RunConversion();
  bool Failed() const { return _failed; }
  const std::string &Source() const { return _source; }
  const std::string &Destination() const { return _destination; }
};
