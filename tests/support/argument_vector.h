// A command line as a program receives it: the program name, the words, then a null entry. The
// entries may be reordered by the code under test; the texts stay where they are.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

class ArgumentVector {
  public:
    explicit ArgumentVector(std::vector<std::string> words) : texts_(std::move(words)) {
        texts_.insert(texts_.begin(), "tarvix");
        for (std::string& text : texts_) {
            pointers_.push_back(text.data());
        }
        pointers_.push_back(nullptr);
    }
    ArgumentVector(const ArgumentVector&) = delete;
    ArgumentVector& operator=(const ArgumentVector&) = delete;

    std::int32_t argc() const { return static_cast<std::int32_t>(texts_.size()); }
    char** argv() { return pointers_.data(); }

    // The words in their current order, the program name left out.
    std::vector<std::string> words() const {
        return std::vector<std::string>(pointers_.begin() + 1, pointers_.end() - 1);
    }

  private:
    std::vector<std::string> texts_;
    std::vector<char*> pointers_;
};

}  // namespace testsupport
