#pragma once
// What people read about an error: plain sentences, never the error's domain
// and code (bridge replies and self-test texts keep the localized description
// of Error). Alerts and the command-line tools say which file it was.
#include <filesystem>
#include <string>

#include "projectmodel/Error.h"

namespace zorla::ErrorWords {

// One or two sentences on what is wrong, starting with a capital and ending
// with a full stop: an own error's sentence, a plain account of a system
// error, or what a rejected project text means to its reader.
std::string reason(const Error& error);

// `reason` about `file`: "“Board.ixa” in /home/ann/Plans: " and the reason.
std::string aboutFile(const std::filesystem::path& file, const Error& error);

// The reason with its first letter lower-cased and no final full stop, to
// follow a colon in a tool's one-line message.
std::string clause(const Error& error);

}  // namespace zorla::ErrorWords
