#pragma once

// The two failures that transactional frame applications raise: the frames
// captured before the change do not cover every window, or a window did not
// accept the frame where every window had to.

#include <exception>
#include <string>

namespace corvane {

class LayoutTransactionError : public std::exception {
public:
    enum class Code { incompleteFrameSnapshot, incompleteWindowApplication };

    static LayoutTransactionError incompleteFrameSnapshot() { return LayoutTransactionError(Code::incompleteFrameSnapshot); }
    static LayoutTransactionError incompleteWindowApplication() { return LayoutTransactionError(Code::incompleteWindowApplication); }

    Code code() const { return code_; }
    const std::string& description() const { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

    friend bool operator==(const LayoutTransactionError& a, const LayoutTransactionError& b) { return a.code_ == b.code_; }

private:
    explicit LayoutTransactionError(Code code)
        : code_(code),
          description_(code == Code::incompleteFrameSnapshot ? "A complete window frame snapshot could not be captured."
                                                             : "Not every managed window accepted the resized WorkArea frame.") {}

    Code code_;
    std::string description_;
};

}  // namespace corvane
