// An environment variable set (or unset) for a test and put back as it was
// when the test ends, also when an assertion ends it early.
#ifndef TESSIVANE_TESTS_GDI_SCOPED_ENV_H
#define TESSIVANE_TESTS_GDI_SCOPED_ENV_H

#include <cstdlib>
#include <string>

class ScopedEnv {
public:
    // value null: the variable is unset.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        const char* old = std::getenv(name);
        had_ = old != nullptr;
        if (had_) old_ = old;
        Set(value);
    }
    ~ScopedEnv() { Set(had_ ? old_.c_str() : nullptr); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

    void Set(const char* value) {
        if (value != nullptr) {
            setenv(name_.c_str(), value, 1);
        } else {
            unsetenv(name_.c_str());
        }
    }

private:
    std::string name_;
    std::string old_;
    bool had_ = false;
};

#endif
