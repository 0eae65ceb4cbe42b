#pragma once

class ParamArchive;

// Everything that loads and saves through the archive. Serialize handles
// both directions: it names each member once and the archive decides whether
// it is read or written. Objects are never deleted through this interface,
// so its destructor is protected and not virtual.
class SerializeClass
{
protected:
  SerializeClass() = default;
  SerializeClass(const SerializeClass &) = default;
  SerializeClass &operator=(const SerializeClass &) = default;
  ~SerializeClass() = default;

public:
  virtual bool IsDefaultValue(ParamArchive &) const { return false; }
  // 0 on success, else the archive's error code of the first member that failed.
  virtual int Serialize(ParamArchive &ar) = 0;
  virtual void OnSerialized(ParamArchive &) {}
};
