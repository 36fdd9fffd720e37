#pragma once
#include <string>

#include "Engine/Core/StreamHolder.h"

namespace kesk::vd {

// The XML event log of one server process. Only its file exists so far: the rounds and events it records join
// with the event log itself.
class EventLogWriter {
public:
    // Creates the file (or empties it) through the file manager; false when it cannot be opened. `compressed`
    // is kept for the writer of the log's content.
    bool open(const std::string& fileName, bool compressed);
    bool isOpen() const { return m_file.isOpen(); }
    bool isCompressed() const { return m_compressed; }
    const std::string& getFileName() const { return m_fileName; }

private:
    orn2::io::StreamHolder m_file;
    std::string m_fileName;
    bool m_compressed = false;
};

}  // namespace kesk::vd
