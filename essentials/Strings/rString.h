#pragma once
#include <cstddef>
#include <utility>

// Shared, copy-on-write character string: one pointer to a counted body; the
// null pointer is the empty string. Counts are plain (one thread).
class RString
{
public:
  struct Body
  {
    int refCount;
    int size; // text length + 1, as asked when the body was made
    char text[1];
  };

protected:
  Body *_body = nullptr;

  static Body *AllocBody(const char *text, int length);
  static void FreeBody(Body *body);
  void AddRefBody() const { if (_body) ++_body->refCount; }
  void ReleaseBody();
  explicit RString(Body *body) : _body(body) { AddRefBody(); }

public:
  RString() = default;
  RString(const char *text);
  // First `length` characters (strncpy semantics); a null text with length > 0
  // gives a writable body holding an empty text.
  RString(const char *text, int length);
  RString(const RString &src) : _body(src._body) { AddRefBody(); }
  RString(RString &&src) noexcept : _body(src._body) { src._body = nullptr; }
  // Most strings dropped are empty or still shared: neither makes a call.
  ~RString()
  {
    if (_body && --_body->refCount == 0) FreeBody(_body);
  }
  RString &operator=(const RString &src);
  RString &operator=(RString &&src) noexcept;
  RString &operator=(const char *text) { return *this = RString(text); }

  void Free() { ReleaseBody(); }
  const char *Data() const { return _body ? _body->text : ""; }
  operator const char *() const { return Data(); }
  // Writable text of a private body (made private first when shared).
  char *MutableData();
  int GetLength() const;
  bool IsEmpty() const { return !_body || !_body->text[0]; }
  int GetRefCount() const { return _body ? _body->refCount : 0; }
  const Body *GetBody() const { return _body; }

  bool operator==(const RString &other) const;
  bool operator==(const char *other) const;
  bool IsLowerCase() const;
  void Lower();
  void Swap(RString &other) noexcept { std::swap(_body, other._body); }

  friend RString operator+(const RString &a, const RString &b);
};

RString Format(const char *format, ...) __attribute__((format(printf, 1, 2)));
RString FormatByteSize(unsigned int bytes);
