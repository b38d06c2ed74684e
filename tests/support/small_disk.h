// A small file system (64 KiB unless told) mounted for one test, so that the
// disk under a settings folder, a work file or an extraction can be filled
// to the last byte. Mounting needs root, as the tests run; a test that cannot
// mount fails.
#pragma once

#include <string>

class SmallDisk {
 public:
  // Mounts the file system on folder, which is made when missing; size as
  // tmpfs takes it ("64k", "1m").
  explicit SmallDisk(const std::string &folder, const std::string &size = "64k");
  // Unmounts it, so that the test folder can be removed.
  ~SmallDisk();
  SmallDisk(const SmallDisk &) = delete;
  SmallDisk &operator=(const SmallDisk &) = delete;

  bool mounted() const { return mounted_; }
  const std::string &error() const { return error_; }

  // Fills the disk with a file of that name until not one more byte fits in
  // a new file. False, with error() saying why, when it could not.
  bool Fill(const std::string &fillerName);

 private:
  std::string folder_;
  bool mounted_ = false;
  std::string error_;
};
