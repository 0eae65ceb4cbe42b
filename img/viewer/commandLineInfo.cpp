#include "img/viewer/commandLineInfo.h"
#include "essentials/Strings/charTests.h"
#include "img/Picture/pictureConvert.h"
#include <cstdio>

void CMorwickCommandLineInfo::ParseParam(const char *text, bool isFlag, bool)
{
  if (isFlag)
  {
    if (AsciiCompareNoCase(text, "-convert") == 0)
    {
      _state = 1;
      _switchSeen = true;
      _pathsAfterSwitch = 0;
    }
    return;
  }
  ++_plainCount;
  if (_switchSeen && ++_pathsAfterSwitch == 1) ++_switchesWithPaths;
  if (!_switchSeen || _switchesWithPaths > 1 || _pathsAfterSwitch > 2) _unplaced.push_back(text);
  if (_state == 1)
  {
    _source = text;
    _state = 2;
  }
  else if (_state == 2)
  {
    _destination = text;
    _state = 0;
  }
}

bool CMorwickCommandLineInfo::Refused() const
{
  return _switchSeen && (_plainCount > 2 || _switchesWithPaths > 1);
}

std::string CMorwickCommandLineInfo::RefusalMessage() const
{
  std::string message = "--convert takes one source and one destination; also given:";
  for (size_t i = 0; i < _unplaced.size(); ++i) message += (i ? ", " : " ") + _unplaced[i];
  return message + "\n";
}

bool CMorwickCommandLineInfo::RunConversion()
{
  if (Refused() || _source.empty() || _destination.empty()) return false;
  _failed = false;
  ConversionResult result = ConvertPictureFile(_source.c_str(), _destination.c_str());
  if (result == ConversionResult::LoadFailed) fprintf(stderr, "Error while loading %s\n", _source.c_str());
  if (result == ConversionResult::SaveFailed) fprintf(stderr, "Error while saving %s\n", _destination.c_str());
  _failed = result != ConversionResult::Done;
  return true;
}
