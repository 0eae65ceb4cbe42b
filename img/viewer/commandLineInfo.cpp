/*
 * Sorts the command line's arguments into one source and one destination and converts the picture,
 * or tells why it cannot. ParseParam takes the arguments in order and only records them.
 * RefusalMessage judges the finished line from the recorded counts and lists, so it and
 * RunConversion belong after the last argument. RunConversion checks for a refusal itself before
 * it touches a file.
 */
#include "img/viewer/commandLineInfo.h"
#include "essentials/Strings/charTests.h"
#include "img/Picture/pictureConvert.h"
#include <cstdio>

void CMorwickCommandLineInfo::ParseParam(const char *text, bool isFlag, bool, const char *argument)
{
  if (isFlag)
  {
    if (AsciiCompareNoCase(text, "-convert") == 0)
    {
      // A repeated switch starts over: in "-convert a -convert b" the second path is taken as a
      // source again, and the line is refused because two switches have paths.
      _state = 1;
      _switchSeen = true;
      _pathsAfterSwitch = 0;
    }
    else _otherSwitches.push_back(argument ? argument : std::string("-") + text);
    return;
  }
  ++_plainCount;
  // A switch counts at its first path, so "-convert -convert a b" counts one and still converts.
  if (_switchSeen && ++_pathsAfterSwitch == 1) ++_switchesWithPaths;
  // In "x -convert a b c", x comes before the switch and c is the third path after it, so the
  // refusal names both.
  if (!_switchSeen || _switchesWithPaths > 1 || _pathsAfterSwitch > 2) _unplaced.push_back(text);
  if (_state == 1)
  {
    _source = text;
    _sourceGiven = true;
    _state = 2;
  }
  else if (_state == 2)
  {
    _destination = text;
    _destinationGiven = true;
    _state = 0;
  }
}

namespace
{
std::string Listed(const std::vector<std::string> &items)
{
  std::string list;
  for (size_t i = 0; i < items.size(); ++i) list += (i ? ", " : "") + items[i];
  return list;
}

// The same file named so that the command line does not take it as a
// switch: "-x" as "./-x", "/-x" as "/./-x".
std::string AsPlainPath(const std::string &argument)
{
  return argument[0] == '/' ? "/." + argument : "./" + argument;
}
} // namespace

std::string CMorwickCommandLineInfo::PathProblems() const
{
  auto state = [](bool given, const std::string &path) {
    return !given ? "missing" : path.empty() ? "empty" : "";
  };
  std::string source = state(_sourceGiven, _source), destination = state(_destinationGiven, _destination);
  if (source.empty() && destination.empty()) return "";
  if (source == destination) return "the source and the destination are " + source;
  if (destination.empty()) return "the source is " + source;
  if (source.empty()) return "the destination is " + destination;
  return "the source is " + source + " and the destination is " + destination;
}

std::string CMorwickCommandLineInfo::RefusalMessage() const
{
  if (!_switchSeen) return "";
  const std::string usage = "--convert takes one source and one destination; ";
  // Surplus paths are reported alone; the hints about other switches below are for a line that
  // lacks a path.
  if (_plainCount > 2 || _switchesWithPaths > 1) return usage + "also given: " + Listed(_unplaced) + "\n";
  std::string problems = PathProblems();
  if (problems.empty()) return "";
  if (!_unplaced.empty()) problems += "; also given: " + Listed(_unplaced);
  // A file name that begins with "-" is the likeliest path that went missing.
  for (const std::string &s : _otherSwitches)
    problems += "; " + s + " is taken as a switch (write " + AsPlainPath(s) + " for a file of that name)";
  return usage + problems + "\n";
}

bool CMorwickCommandLineInfo::RunConversion()
{
  if (!_switchSeen || Refused()) return false;
  _failed = false;
  ConversionResult result = ConvertPictureFile(_source.c_str(), _destination.c_str());
  if (result == ConversionResult::LoadFailed) fprintf(stderr, "Error while loading %s\n", _source.c_str());
  if (result == ConversionResult::SaveFailed) fprintf(stderr, "Error while saving %s\n", _destination.c_str());
  _failed = result != ConversionResult::Done;
  return true;
}
