#pragma once

// What a notebook's server answered to a connection test: reached and accepted, or why not
// (the access key was refused, or the server asks for a newer program).
struct TestConnectionResult {
    bool success = false;
    bool isUnauthorized = false;
    bool isUpdateRequired = false;
    bool operator==(const TestConnectionResult&) const = default;
};
