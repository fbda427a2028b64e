#pragma once

#include <exception>
#include <memory>
#include <string>

// The one exception type of the program. Copies share the message text.
class Exception : public std::exception {
public:
    explicit Exception(std::string message)
        : message_(std::make_shared<const std::string>(std::move(message)))
    {
    }

    const char* what() const noexcept override { return message_->c_str(); }
    const std::string& message() const noexcept { return *message_; }

private:
    std::shared_ptr<const std::string> message_;
};
