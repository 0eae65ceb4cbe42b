/*
 * Holds a saved connection in one public string map, so that a test can preset it, compare it
 * whole or carry it from one connection to the next. Integers are stored as decimal text.
 */
#pragma once
#include "img/viewer/sccConnection.h"
#include <map>
#include <string>

// An in-memory user profile: "section/key" -> value text.
class MemoryProfile : public SccProfile
{
public:
  std::map<std::string, std::string> values;

  int GetProfileInt(const std::string &section, const std::string &key, int defaultValue) override
  {
    auto v = values.find(section + "/" + key);
    // Text in the map must start with a number when read this way, as std::stoi throws otherwise.
    return v == values.end() ? defaultValue : std::stoi(v->second);
  }
  std::string GetProfileString(const std::string &section, const std::string &key,
                               const std::string &defaultValue) override
  {
    auto v = values.find(section + "/" + key);
    return v == values.end() ? defaultValue : v->second;
  }
  bool WriteProfileInt(const std::string &section, const std::string &key, int value) override
  {
    values[section + "/" + key] = std::to_string(value);
    return true;
  }
  bool WriteProfileString(const std::string &section, const std::string &key,
                          const std::string &value) override
  {
    values[section + "/" + key] = value;
    return true;
  }
};
