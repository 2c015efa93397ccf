#pragma once

#include <stdexcept>
#include <string>

// A storage failure that the server answers differently from a database it cannot reach:
// a full disk, or a write to a notebook that was removed meanwhile. Other failures are
// plain std::runtime_error.
class StorageError : public std::runtime_error {
public:
    enum class Kind { diskFull, noSuchNotebook };

    StorageError(Kind kind, const std::string& what)
        : std::runtime_error(what)
        , kind_(kind)
    {
    }
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};
