#include "VDMainNewRend/EventLogWriter.h"

namespace kesk::vd {

bool EventLogWriter::open(const std::string& fileName, bool compressed) {
    m_fileName = fileName;
    m_compressed = compressed;
    return m_file.open(fileName, orn2::io::FDCreateAlways, orn2::io::FAWrite, 0);
}

}  // namespace kesk::vd
