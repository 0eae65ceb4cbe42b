/*
 * Keeps key paths and their values in nested sorted maps and moves them between memory and INI
 * text. Load refills the maps line by line and Save writes them out in sorted order, so comments
 * and the file's own order do not survive a round trip. The free functions derive file paths from
 * the environment; ReadMachineRegistryValue joins both halves, loading the machine file anew on
 * each call.
 */
#include "platform/registry.h"
#include "platform/atomicFile.h"
#include "platform/osFile.h"
#include <cstdio>
#include <cstdlib>
#include <sstream>

static char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Bytes compare as unsigned, so those above 127 sort after ASCII, and a name that is a prefix of
// another comes first. Names that differ only in ASCII case share one entry, which keeps the
// spelling it was first inserted with.
bool IniFile::NoCaseLess::operator()(const std::string &a, const std::string &b) const
{
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i)
  {
    char ca = Lower(a[i]), cb = Lower(b[i]);
    if (ca != cb) return static_cast<unsigned char>(ca) < static_cast<unsigned char>(cb);
  }
  return a.size() < b.size();
}

static std::string Trim(const std::string &s)
{
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// The whole file, when it is a regular file that can be read.
static bool ReadWholeFile(const std::string &path, std::string &text)
{
  FILE *f = OsFile::OpenReadStream(path.c_str());
  if (!f) return false;
  char chunk[4096];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, n);
  bool ok = !ferror(f);
  fclose(f);
  return ok;
}

bool IniFile::Load(const std::string &path)
{
  // Cleared before reading, so a failed load leaves an empty registry, not the old one.
  _sections.clear();
  std::string text;
  if (!ReadWholeFile(path, text)) return false;
  // Editors may start the file with a UTF-8 byte-order mark and end its
  // lines with CR LF; neither belongs to the first line or to any value.
  size_t at = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  std::string section;
  while (at < text.size())
  {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string t = Trim(text.substr(at, end - at));
    at = end + 1;
    if (t.empty() || t[0] == ';' || t[0] == '#') continue;
    if (t.front() == '[' && t.back() == ']')
    {
      section = Trim(t.substr(1, t.size() - 2));
      // Creates the section even when no value follows it, so that Save writes it back.
      _sections[section];
      continue;
    }
    // The first '=' splits the line: "a = b=c" stores "b=c" under "a". A repeated name takes the
    // later value.
    size_t eq = t.find('=');
    if (eq == std::string::npos) continue;
    _sections[section][Trim(t.substr(0, eq))] = Trim(t.substr(eq + 1));
  }
  return true;
}

bool IniFile::Save(const std::string &path) const
{
  std::ostringstream out;
  for (const auto &[section, values] : _sections)
  {
    out << '[' << section << "]\n";
    for (const auto &[name, value] : values) out << name << '=' << value << '\n';
    out << '\n';
  }
  std::string text = out.str();
  AtomicFileWriter writer;
  return writer.Open(path.c_str()) && writer.Write(text.data(), text.size()) && writer.Commit();
}

bool IniFile::Get(const std::string &section, const std::string &name, std::string &value) const
{
  auto s = _sections.find(section);
  if (s == _sections.end()) return false;
  auto v = s->second.find(name);
  if (v == s->second.end()) return false;
  value = v->second;
  return true;
}

void IniFile::Set(const std::string &section, const std::string &name, const std::string &value)
{
  _sections[section][name] = value;
}

void IniFile::Remove(const std::string &section, const std::string &name)
{
  auto s = _sections.find(section);
  if (s != _sections.end()) s->second.erase(name);
}

std::string MachineRegistryPath()
{
  const char *dirs = getenv("XDG_CONFIG_DIRS");
  std::string first = dirs && *dirs ? std::string(dirs) : std::string();
  // "/a:/b" gives "/a"; without a colon find returns npos and substr keeps the whole text.
  first = first.substr(0, first.find(':'));
  if (first.empty()) first = "/etc/xdg";
  return first + "/morwick/registry.ini";
}

std::string UserProfilePath(const char *company, const char *application)
{
  const char *home = getenv("XDG_CONFIG_HOME");
  std::string base;
  if (home && *home) base = home;
  else
  {
    const char *h = getenv("HOME");
    base = std::string(h && *h ? h : ".") + "/.config";
  }
  return base + "/" + company + "/" + application + ".ini";
}

bool ReadMachineRegistryValue(const char *keyPath, const char *valueName, std::string &value)
{
  IniFile ini;
  if (!ini.Load(MachineRegistryPath())) return false;
  return ini.Get(keyPath, valueName, value);
}
