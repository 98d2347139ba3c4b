#pragma once
// The names of the machine's users and groups, for messages.

#include <sys/types.h>

#include <string>

namespace travon {

// The user's or group's name, or its number when the machine has no name for it.
std::string UserName(uid_t uid);
std::string GroupName(gid_t gid);

}  // namespace travon
