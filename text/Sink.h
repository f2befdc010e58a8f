// Where finished text goes: a descriptor in the program, a string in tests.
// No stream objects: the program's few lines go out each in one write.
#pragma once

#include <string>
#include <string_view>

#include "text/PrintableName.h"

namespace text {

class Sink {
public:
    explicit Sink(TextForm form = TextForm::Utf8) : form_(form) {}
    virtual ~Sink() = default;

    // Writes all of data; false when some of it could not be written.
    virtual bool Write(std::string_view data) = 0;
    // How code page 437 text is to be written here.
    TextForm Form() const { return form_; }

private:
    TextForm form_;
};

// A file descriptor, written to its end through short writes and signals.
class DescriptorSink final : public Sink {
public:
    explicit DescriptorSink(int fd, TextForm form = TextForm::Utf8) : Sink(form), fd_(fd) {}
    bool Write(std::string_view data) override;

private:
    int fd_;
};

// Keeps what is written, for tests.
class StringSink final : public Sink {
public:
    explicit StringSink(TextForm form = TextForm::Utf8) : Sink(form) {}
    bool Write(std::string_view data) override {
        Text += data;
        return true;
    }
    std::string Text;
};

}  // namespace text
