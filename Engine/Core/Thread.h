#pragma once

namespace kesk::orn2 {

// An abstract thread: the derived class supplies the body. The owner starts it once and joins it before
// destroying it; the destructor neither joins nor stops the thread.
class Thread {
public:
    Thread();
    virtual ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // The thread body.
    virtual void run() = 0;

    // Creates the thread, with the stack size in bytes from the environment variable "VD2740_STACKSIZE" when it
    // holds a number other than 0. False when the thread could not be created.
    bool start();
    // Waits for the thread to end. False when the join fails or no thread was started.
    bool join();
    bool isRunning() const;

private:
    struct Record;
    Record* m_record;
};

}  // namespace kesk::orn2
