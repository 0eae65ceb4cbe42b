/*
 * Makes, shares and frees the counted bodies behind RString. AllocBody returns a body with count
 * 0, so whoever takes it must add its own reference; the drop to zero frees it. Writers copy a
 * shared body first. A body's size is fixed when it is made and tells FreeBody what to give back
 * to the budget, while the text's length is measured afresh, since the text may be shorter than
 * its body.
 */
#include "essentials/Strings/rString.h"
#include "essentials/Strings/charTests.h"
#include "essentials/Memory/memoryBudget.h"
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

// Bodies are charged to the memory budget in force by the size they were made with.
static size_t BodyBytes(int size) { return offsetof(RString::Body, text) + static_cast<size_t>(size); }

RString::Body *RString::AllocBody(const char *text, int length)
{
  void *mem = BudgetedNew(BodyBytes(length + 1));
  Body *body = static_cast<Body *>(mem);
  body->refCount = 0;
  body->size = length + 1;
  // strncpy stops at the end of a shorter text and fills the rest with zeros, so length may exceed
  // the text.
  if (text) strncpy(body->text, text, static_cast<size_t>(length));
  else memset(body->text, 0, static_cast<size_t>(length));
  body->text[length] = 0;
  return body;
}

void RString::FreeBody(Body *body) { BudgetedFree(body, BodyBytes(body->size)); }

void RString::ReleaseBody()
{
  if (_body && --_body->refCount == 0) FreeBody(_body);
  _body = nullptr;
}

RString::RString(const char *text)
{
  if (!text || !*text) return;
  size_t length = strlen(text);
  // The body stores length + 1 in an int, which would overflow here.
  if (length >= INT_MAX) throw std::bad_alloc(); // beyond what a body's size holds
  _body = AllocBody(text, static_cast<int>(length));
  AddRefBody();
}

RString::RString(const char *text, int length)
{
  if (length <= 0) return;
  if (text && !*text) return;
  _body = AllocBody(text, length);
  AddRefBody();
}

RString &RString::operator=(const RString &src)
{
  Body *old = _body;
  _body = src._body;
  // Counted up before the old body is let go: on self-assignment the count goes 1, 2, 1 and never
  // touches zero.
  AddRefBody();
  if (old && --old->refCount == 0) FreeBody(old);
  return *this;
}

RString &RString::operator=(RString &&src) noexcept
{
  if (this != &src)
  {
    ReleaseBody();
    _body = src._body;
    src._body = nullptr;
  }
  return *this;
}

char *RString::MutableData()
{
  if (!_body) return nullptr;
  if (_body->refCount > 1)
  {
    // Copies by the body's size, not the text's length, so a buffer made larger than its text
    // keeps its room; bytes past the first terminator become zeros. The old body is released only
    // after the allocation, so a throw leaves the string unchanged.
    Body *copy = AllocBody(_body->text, _body->size - 1);
    ReleaseBody();
    _body = copy;
    AddRefBody();
  }
  return _body->text;
}

int RString::GetLength() const { return _body ? static_cast<int>(strlen(_body->text)) : 0; }

bool RString::operator==(const RString &other) const { return strcmp(Data(), other.Data()) == 0; }
bool RString::operator==(const char *other) const { return strcmp(Data(), other ? other : "") == 0; }

bool RString::IsLowerCase() const
{
  for (const char *s = Data(); *s; ++s)
    if (IsAsciiUpper(static_cast<unsigned char>(*s))) return false;
  return true;
}

void RString::Lower()
{
  // Also covers the empty string, so _body is not null below.
  if (IsLowerCase()) return;
  if (_body->refCount > 1)
  {
    // Sized by the text, so spare room in the shared body is not carried over.
    Body *copy = AllocBody(_body->text, static_cast<int>(strlen(_body->text)));
    ReleaseBody();
    _body = copy;
    AddRefBody();
  }
  for (char *s = _body->text; *s; ++s) *s = AsciiToLower(*s);
}

RString operator+(const RString &a, const RString &b)
{
  int la = a.GetLength(), lb = b.GetLength();
  // Lengths are added in 64 bits: a body holds at most INT_MAX - 1 characters.
  long long total = static_cast<long long>(la) + lb;
  if (total == 0) return RString();
  if (total >= INT_MAX) throw std::bad_alloc();
  RString::Body *body = RString::AllocBody(nullptr, static_cast<int>(total));
  memcpy(body->text, a.Data(), static_cast<size_t>(la));
  memcpy(body->text + la, b.Data(), static_cast<size_t>(lb));
  return RString(body);
}

RString Format(const char *format, ...)
{
  char buf[1024];
  va_list args;
  va_start(args, format);
  // Output beyond 1023 characters is cut off.
  vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  buf[1023] = 0;
  return RString(buf);
}

// The limits sit where rounding would add a digit: 9727 bytes give "9.5 KB", 9728 (exactly 9.5)
// give "10 KB"; 1023487 give "999 KB", 1023488 give "1.0 MB" instead of "1000 KB".
RString FormatByteSize(unsigned int bytes)
{
  const double KB = 1024.0, MB = 1048576.0, GB = 1073741824.0;
  if (bytes <= 999) return Format("%d B", static_cast<int>(bytes));
  if (bytes <= 9727) return Format("%.1f KB", bytes / KB);
  if (bytes <= 1023487) return Format("%.0f KB", bytes / KB);
  if (bytes <= 9961471) return Format("%.1f MB", bytes / MB);
  if (bytes <= 1048051711) return Format("%.0f MB", bytes / MB);
  return Format("%.1f GB", bytes / GB);
}
