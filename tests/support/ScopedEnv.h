#pragma once
// Sets an environment variable for the lifetime of the object, then puts back what was.
// Qt-free, for the tests that also run on Windows.
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

class ScopedEnv {
public:
    ScopedEnv(std::string name, const std::optional<std::string>& value)
        : m_name(std::move(name)), m_previous(Get(m_name))
    {
        Set(m_name, value);
    }
    ~ScopedEnv() { Set(m_name, m_previous); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    static std::optional<std::string> Get(const std::string& name)
    {
        const char* value = std::getenv(name.c_str());
        return value ? std::optional<std::string>(value) : std::nullopt;
    }

    // On Windows an empty value removes the variable, as unset does.
    static void Set(const std::string& name, const std::optional<std::string>& value)
    {
#ifdef _WIN32
        _putenv_s(name.c_str(), value ? value->c_str() : "");
#else
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
#endif
    }

    std::string m_name;
    std::optional<std::string> m_previous;
};
