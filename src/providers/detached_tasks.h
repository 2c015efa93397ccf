#pragma once

#include <memory>
#include <qcoro/qcorotask.h>

// Tasks nobody waits for. Each runs on by itself; its failure ends up in the debug log
// instead of vanishing, and the running ones are counted, so that an owner can let its work
// settle before the services go away. The count outlives the owner: a task finishing after
// it only lowers a count nobody reads any more.
class DetachedTasks {
public:
    void run(QCoro::Task<void> task, const char* what);
    int running() const { return *running_; }

private:
    std::shared_ptr<int> running_ = std::make_shared<int>(0);
};
