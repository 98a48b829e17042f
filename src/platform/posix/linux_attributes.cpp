// The access ACL and the user attributes of a file, through Linux's
// extended attribute calls.
#include <errno.h>
#include <string.h>
#include <sys/xattr.h>

#include <vector>

#include "platform/posix/system_specific.h"

namespace huecoat {

namespace {

constexpr char kAccessAcl[] = "system.posix_acl_access";
constexpr char kDefaultAcl[] = "system.posix_acl_default";

// An extended attribute's value, or a file's list of names: in a small
// buffer of its own first, which holds what most files have (nothing, or
// an ACL of a few entries) in one call; only a longer one asks the kernel
// for its size and gets a buffer of that size, grown should it grow
// meanwhile. Nothing is zero-filled.
class AttributeBuffer {
 public:
  char* data() { return large_.empty() ? small_ : large_.data(); }
  size_t size() const { return large_.empty() ? sizeof small_ : large_.size(); }
  void make_room(size_t size) {
    if (size > this->size()) large_.resize(size);
  }

 private:
  char small_[512];
  std::vector<char> large_;
};

// The length of what `get` put into `out`, or -1 with errno.
template <typename Get>
ssize_t sized_attribute(AttributeBuffer* out, Get get) {
  ssize_t n = get(out->data(), out->size());
  while (n < 0 && errno == ERANGE) {
    ssize_t size = get(nullptr, 0);
    if (size < 0) return -1;
    out->make_room(size_t(size) + 1);
    n = get(out->data(), out->size());
  }
  return n;
}

ssize_t attribute_value(int fd, const char* name, AttributeBuffer* value) {
  return sized_attribute(
      value, [fd, name](char* to, size_t size) { return fgetxattr(fd, name, to, size); });
}

ssize_t attribute_names(int fd, AttributeBuffer* names) {
  return sized_attribute(names, [fd](char* to, size_t size) { return flistxattr(fd, to, size); });
}

}  // namespace

int take_default_access_list(int directory, int to, int* inherited) {
  AttributeBuffer value;
  ssize_t n = attribute_value(directory, kDefaultAcl, &value);
  *inherited = n >= 0;
  if (n >= 0) return fsetxattr(to, kAccessAcl, value.data(), size_t(n), 0) == 0 ? 0 : errno;
  // A directory that only searches (O_PATH) cannot be asked: as none.
  if (errno != ENODATA && errno != ENOTSUP && errno != EBADF) return errno;
  if (fremovexattr(to, kAccessAcl) != 0 && errno != ENODATA && errno != ENOTSUP) return errno;
  return 0;
}

int copy_access_list_and_attributes(int from, int to) {
  // The access ACL, or none: one that `to` inherited from its directory
  // never survives.
  AttributeBuffer value;
  ssize_t n = attribute_value(from, kAccessAcl, &value);
  if (n >= 0) {
    if (fsetxattr(to, kAccessAcl, value.data(), size_t(n), 0) != 0) return errno;
  } else if (errno == ENODATA || errno == ENOTSUP) {
    if (fremovexattr(to, kAccessAcl) != 0 && errno != ENODATA && errno != ENOTSUP) return errno;
  } else {
    return errno;
  }
  // The user's own attributes go with the text.
  AttributeBuffer names;
  ssize_t listed = attribute_names(from, &names);
  for (ssize_t at = 0; listed > 0 && at < listed; at += ssize_t(strlen(names.data() + at)) + 1) {
    const char* name = names.data() + at;
    if (strncmp(name, "user.", 5) != 0) continue;
    // One that cannot be read is no less lost than one that cannot be
    // written; one removed meanwhile is none.
    n = attribute_value(from, name, &value);
    if (n < 0 && errno != ENODATA) return errno;
    if (n >= 0 && fsetxattr(to, name, value.data(), size_t(n), 0) != 0 && errno != ENOTSUP)
      return errno;
  }
  return 0;
}

}  // namespace huecoat
