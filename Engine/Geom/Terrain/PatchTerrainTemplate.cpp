/*
 * Builds the terrain from its template and writes the template back out as console script. The
 * script uses the same "GeometryTemplate" names that the terrain commands bind, so a renamed
 * command has to be renamed here too.
 */
#include "Engine/Geom/Terrain/PatchTerrainTemplate.h"

#include <sstream>

#include "Engine/Core/IStream.h"
#include "Engine/Geom/Terrain/PatchTerrain.h"
#include "Engine/Io/ConsoleVectors.h"

namespace kesk::orn2::geom {

// The three template ids share one answer through the ITerrainTemplate base, so asking for
// IID_IBase gives the same pointer as asking for the terrain template. IConsoleSaveable is a
// separate base and needs its own conversion.
IBase* PatchTerrainTemplate::queryInterface(uint32_t interfaceId) {
    if (interfaceId == IID_IBase || interfaceId == IID_IGeometryTemplate || interfaceId == IID_ITerrainTemplate)
        return interfaceOf<ITerrainTemplate>(this);
    if (interfaceId == world::IID_IConsoleSaveable) return interfaceOf<world::IConsoleSaveable>(this);
    return nullptr;
}

IGeometry* PatchTerrainTemplate::createGeometry() {
    auto* ground = new PatchTerrain(this);
    if (!ground->load()) {
        // A terrain that failed to load is given back through release, as it is reference counted,
        // and the caller gets null.
        ground->release();
        return nullptr;
    }
    return static_cast<IGeometry*>(ground);
}

bool PatchTerrainTemplate::saveAsScript(io::IStream* out) {
    std::string scale;
    // Uses the console's own Vec3 writer, so the text has the form that the waterTexScale command
    // reads.
    ConsoleValueIo<Vec3>::write(scale, m_waterTexScale);
    std::ostringstream text;
    // The create line has to come first, as the property lines name no template and act on the
    // active one.
    text << "GeometryTemplate.create PatchTerrain " << getName() << "\n"
         << "GeometryTemplate.file " << m_file << "\n"
         << "GeometryTemplate.materialMap " << m_materialMap << "\n"
         << "GeometryTemplate.materialSize " << m_materialSize << "\n"
         << "GeometryTemplate.texBaseName " << m_texBaseName << "\n"
         << "GeometryTemplate.detailTexName " << m_detailTexName << "\n"
         << "GeometryTemplate.detailTexScale " << m_detailTexScale << "\n"
         << "GeometryTemplate.texOffsetX " << m_texOffsetX << "\n"
         << "GeometryTemplate.texOffsetY " << m_texOffsetY << "\n"
         << "GeometryTemplate.targetTriCount " << m_targetTriCount << "\n"
         << "GeometryTemplate.worldSize " << m_worldSize << "\n"
         << "GeometryTemplate.yScale " << m_yScale << "\n"
         << "GeometryTemplate.waterLevel " << m_waterLevel << "\n"
         << "GeometryTemplate.waveHeight " << getWaveHeight() << "\n"
         << "GeometryTemplate.waterTexName " << m_waterTexName << "\n"
         << "GeometryTemplate.waterTexScale " << scale << "\n"
         << "GeometryTemplate.seaFloorLevel " << m_seaFloorLevel << "\n";
    const std::string script = text.str();
    // Without a stream the save fails. A write that takes fewer bytes than the script holds counts
    // as a failure too.
    if (!out) return false;
    return out->write(script.data(), static_cast<uint32_t>(script.size())) == script.size();
}

}  // namespace kesk::orn2::geom
