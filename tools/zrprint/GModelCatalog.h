// The printer models zrprint can print to: the model files the build makes
// (models/<name>.zrm), found in ZR_MODEL_DIR when it is set, else in the
// models folder beside the program's bin folder.
#pragma once

#include <string>
#include <vector>

class GModelCatalog {
 public:
  // `directory` empty: the default place (see above).
  explicit GModelCatalog(std::string directory = {});

  const std::string& Directory() const { return directory_; }
  // The names of the models found, sorted.
  std::vector<std::string> Names() const;
  // The model file of that name; false and a one-line message naming the
  // known models when there is none.
  bool Find(const std::string& name, std::string* path, std::string* error) const;

 private:
  std::string directory_;
};
