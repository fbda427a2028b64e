#pragma once

// The dots per inch at which the current thread measures and draws text: the
// scale of the table whose cover is being laid out, set for the length of that
// work. Fonts are sized and measured for it; outside any scope it is 0, which
// stands for the system's DPI.
namespace DrawingDpi {

constexpr int kSystem = 0;

int current();

// Sets the thread's DPI until it goes, then puts back the one before (scopes nest).
class Scope {
public:
    explicit Scope(int dpi);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    int previous_;
};

} // namespace DrawingDpi
