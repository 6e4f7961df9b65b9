/*
 * Turns an Error into words for people, choosing by its domain: system codes get fixed sentences,
 * JSON errors keep the reader's message in brackets, and an own error's domain already is the
 * sentence. reason() makes that choice; aboutFile() puts the file's name and folder before its
 * result, and clause() reshapes it to follow a colon.
 */
#include "projectmodel/ErrorWords.h"

#include <cerrno>
#include <cstring>

#include "projectmodel/IxaError.h"

namespace zorla::ErrorWords {

namespace {

std::string systemReason(int code) {
  switch (code) {
    case ENOENT: return "The file or its folder does not exist.";
    case EACCES:
    case EPERM: return "You do not have permission to use this file or its folder.";
    case EROFS: return "The disk it is on can only be read.";
    case ENOSPC:
    case EDQUOT: return "There is no room left on the disk.";
    case EISDIR: return "It is a folder, not a file.";
    case ENOTDIR: return "A part of its path is a file, not a folder.";
    case ENAMETOOLONG: return "Its name or path is too long.";
    case ELOOP: return "Its path goes round symbolic links.";
    case EIO: return "The disk could not be read or written.";
    case EEXIST: return "Something of that name is already there.";
    default: break;
  }
  std::string text = std::strerror(code);
  return text + ".";
}

bool endsSentence(const std::string& text) {
  return !text.empty() && (text.back() == '.' || text.back() == '?' || text.back() == '!');
}

}  // namespace

std::string reason(const Error& error) {
  if (error.domain == Error::posixDomain) return systemReason(error.code);
  if (error.domain == Error::jsonDomain) {
    std::string text = "It is not a project file: its text is not valid JSON";
    if (!error.detail.empty()) text += " (" + error.detail + ")";
    return text + ".";
  }
  // Has to come before the general case below, which would show the domain itself as the sentence.
  if (IxaError::isInvalid(error) || error.domain == IxaError::envelopeDomain) {
    return "It is not a Zorla project, or it is damaged.";
  }
  if (error.domain.empty()) return "Something went wrong.";
  // A stop is added only where no closing mark stands, so a sentence ending in "?" keeps its own.
  std::string text = endsSentence(error.domain) ? error.domain : error.domain + ".";
  // What the system said, where an own error carries it (a plug-in's loader).
  if (!error.detail.empty()) text += " (" + error.detail + ")";
  return text;
}

std::string aboutFile(const std::filesystem::path& file, const Error& error) {
  std::string text = "\u201C" + file.filename().string() + "\u201D";
  if (file.has_parent_path()) text += " in " + file.parent_path().string();
  return text + ": " + reason(error);
}

std::string clause(const Error& error) {
  std::string text = reason(error);
  // A second capital marks an abbreviation, which is left alone: "The disk" becomes "the disk",
  // but "JSON" stays. "A part" is lowered too, since a space follows the letter.
  if (text.size() > 1 && text[0] >= 'A' && text[0] <= 'Z' && !(text[1] >= 'A' && text[1] <= 'Z')) {
    text[0] = static_cast<char>(text[0] - 'A' + 'a');
  }
  // reason() returns at least one character on each of its paths, so back() is valid here.
  if (text.back() == '.') text.pop_back();
  return text;
}

}  // namespace zorla::ErrorWords
