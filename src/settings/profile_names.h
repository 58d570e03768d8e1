// Section and key names as the settings file's reader and its update both look them
// up: through the system's private-profile functions, without regard to case.
#pragma once

#include <string>
#include <vector>

namespace settings {

// A list of names as the profile functions hand it out: every section name of the
// file (no section given) or every key name of one section, in file order, repeats
// included. Empty when the file, or the section, is missing.
std::vector<std::string> ReadNames(const std::string& path, const std::string* section);

// The name in upper case, Cyrillic letters included: the form in which two names
// that the profile functions take for one are equal.
std::string Upper(std::string name);

struct ProfileNames {
    std::string section;
    std::string key;
};

// The section and key names a call on the file should pass. The system's profile
// functions fold ASCII letters themselves, but Wine's fold nothing else, so "[ПУТЬ]"
// would not find "[Путь]" and a write would add a second section. A name with a
// letter above ASCII is therefore looked up among the names the file holds and
// replaced by the file's own spelling; a name the file lacks is kept as given (a
// write appends it).
ProfileNames ResolveNames(const std::string& path, const std::string& section, const std::string& key);
// The same for a section name alone.
std::string ResolveSection(const std::string& path, const std::string& section);

}  // namespace settings
