#include "projectmodel/Error.h"

#include <cstring>

namespace zorla {

Error Error::posix(int err) { return Error{posixDomain, err, std::strerror(err)}; }

// 3840 is the code the page-facing side has always used for unreadable JSON.
Error Error::json(std::string message) { return Error{jsonDomain, 3840, std::move(message)}; }

std::string Error::localizedDescription() const {
  if (domain == posixDomain) return "The operation couldn\u2019t be completed. " + detail;
  if (domain == jsonDomain) return "The data couldn\u2019t be read because it isn\u2019t in the correct format.";
  return "The operation couldn\u2019t be completed. (" + domain + " error " + std::to_string(code) + ".)";
}

}  // namespace zorla
