// Writes the seed corpus of every harness: byte strings built with the product's own writers where there is one
// (events, client packets, flat archives), by hand from the wire layout elsewhere.
//   fuzz_seeds <corpus folder>
#include <zlib.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Engine/Core/RefPtr.h"
#include "Engine/Core/UnixFileSystem.h"
#include "Engine/Geom/Collision/PortalMesh.h"
#include "Engine/Geom/Collision/SimpleCollisionMesh.h"
#include "Engine/Io/Console/ConsoleRegistry.h"
#include "Engine/Io/File/FlatArchiveFormat.h"
#include "Engine/Io/File/FlatArchiveWriter.h"
#include "Engine/Io/File/MemStream.h"
#include "Engine/Io/Net/BitStream.h"
#include "Engine/Io/Net/ConnectionPacket.h"
#include "Game/ClientConnection/ClientConnection.h"
#include "Game/Connection/GameEventManager.h"
#include "Game/GameEvents/GameEvent.h"
#include "Game/GameEvents/GameEventRegistry.h"
#include "Game/GameEvents/CommunicationEvents.h"
#include "Game/GameEvents/GamePlayEvents.h"
#include "Game/GameEvents/ObjectEvents.h"
#include "Game/GameEvents/SessionEvents.h"
#include "Game/Downloads/DownloadManager.h"
#include "fuzz/FuzzSupport.h"
#include "support/GameEventSystem.h"
#include "support/GameTestClient.h"
#include "support/RemoteConsoleWire.h"
#include "VDMainNewRend/Setup.h"

namespace fs = std::filesystem;
using kesk::orn2::io::BitStream;

namespace {

// Absolute corpus folder, set by `main` before the first seed is written.
fs::path g_root;
// Set by failing steps, which report to stderr and let the remaining seeds be written; `main`
// turns it into the exit code.
bool g_failed = false;

// Writes one seed to <root>/<harness>/<name>, creating the harness folder when needed. An existing
// file of that name is replaced, so names have to be unique within a harness. The bytes go out in
// binary mode with an explicit length, so zero bytes survive.
void seed(const std::string& harness, const std::string& name, const std::string& bytes) {
    const fs::path folder = g_root / harness;
    fs::create_directories(folder);
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // The stream also tests false if the file could not be opened, so this one check covers that
    // case as well.
    if (!out) {
        std::fprintf(stderr, "fuzz_seeds: cannot write %s/%s\n", harness.c_str(), name.c_str());
        g_failed = true;
    }
}

// Low byte first, and bits above the sixteenth are dropped: 0x12345 gives 45 23. The brace list
// builds a string of exactly two characters, zeros included.
std::string le16(uint32_t v) { return {char(v & 0xFF), char((v >> 8) & 0xFF)}; }
// Low half first: 0x04034b50 becomes 50 4b 03 04.
std::string le32(uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); }
// Copies by length, not up to a terminator, because packed data may contain zero bytes.
std::string streamBytes(const BitStream& s) {
    return std::string(reinterpret_cast<const char*>(s.getBuffer()), s.getSizeInBytes());
}

void eventSeeds() {
    // Every event type written with empty fields, a few types to a file.
    std::string all;
    int file = 0;
    std::string group;
    // Each event gets its own stream, so each one starts on a byte boundary in the group. A group
    // is closed as soon as it passes 24 bytes, and the loop ends after six files.
    for (const auto& [type, maker] : kesk::vd::gameEventMakers) {
        kesk::vd::GameEvent* event = maker->create();
        // Gives null for an event that is not streamable; such an event is skipped but still
        // deleted below.
        auto* streamable = dynamic_cast<kesk::vd::StreamableEvent*>(event);
        BitStream out(512);
        if (streamable && streamable->write(out)) group += streamBytes(out);
        delete event;
        if (group.size() > 24) {
            seed("bitstream_events", "events-" + std::to_string(file++), std::string(1, '\0') + group);
            group.clear();
        }
        if (file == 6) break;
    }
    // One stream of ops and bytes for the reader script: widths cycling through the readers.
    std::string ops;
    // Six bytes for each of 20 codes: the code, a width and four filler characters. The widths
    // stay within 0 to 32, for example code 5 gives 35 % 33 = 2.
    for (uint8_t code = 0; code < 20; ++code) ops += std::string{char(code), char(code * 7 % 33), 'x', 'y', 'z', 'w'};
    // The byte after the leading 1 holds the length of the ops, capped at 255 so that it fits.
    // Here 20 * 6 = 120, so nothing is cut, and the data bytes for the readers follow directly
    // after the ops.
    std::string primitives = std::string(1, '\1') + char(ops.size() > 255 ? 255 : ops.size()) + ops.substr(0, 255);
    // 64 varied bytes for the readers to consume; the values wrap at 256, so i = 7 gives 270,
    // stored as 14.
    for (int i = 0; i < 64; ++i) primitives += char(i * 37 + 11);
    seed("bitstream_events", "readers", primitives);
}

// Lets a real connection produce the packets: two events are queued, then up to three packets are
// sent and acknowledged. Each payload is preceded by its 16-bit length, so several can follow one
// another in a single seed.
void clientPacketSeeds() {
    // Declared before the connection, so it is still alive when the connection is destroyed.
    vdtest::TestPlayer player;
    kesk::vd::ClientConnection client;
    client.setConnectionId(0);
    client.setPlayer(&player);
    client.getGameEventManager().sendRemoteCommand("secret", "admin.listPlayers");
    client.getGameEventManager().sendCreatePlayerByName("Scout", 1);
    std::string packets;
    for (int i = 0; i < 3; ++i) {
        if (!client.sendPacket()) break;
        const std::string payload = streamBytes(client.getSendStream());
        packets += le16(uint32_t(payload.size())) + payload;
        if (i == 0) seed("client_packet", "first", le16(uint32_t(payload.size())) + payload);
        // Reports the packet as delivered before the next one is sent; the payload has been copied
        // out of the send stream by then.
        client.processAck(true);
    }
    seed("client_packet", "three", packets);
    // A length of one and a single zero byte: a packet with next to nothing in it.
    seed("client_packet", "empty-header", le16(1) + std::string(1, '\0'));
    client.setPlayer(nullptr);
}

// Makes a zero-filled datagram of `size` bytes with only the id, sequence and type set; callers
// patch the remaining fields at their offsets. `size` must be at least 2, as both leading bytes
// are written without a check.
std::string datagram(uint8_t id, uint32_t type, uint32_t sequence, uint32_t size) {
    using namespace kesk::orn2::io;
    std::string d(size, '\0');
    uint8_t* p = reinterpret_cast<uint8_t*>(d.data());
    p[0] = id;
    // The sequence is cut to the bits of the mask. The type is set after this line because the
    // assignment replaces the whole byte and would wipe anything put there earlier.
    p[1] = uint8_t(sequence & c_sequenceMask);
    setDatagramType(p, type);
    return d;
}

// Frames one datagram for the harness as peer number, 16-bit length and bytes. The length field
// holds at most 65535.
std::string record(uint8_t peer, const std::string& bytes) {
    return std::string(1, char(peer)) + le16(uint32_t(bytes.size())) + bytes;
}

void netServerSeeds() {
    using namespace kesk::orn2::io;
    std::string request = datagram(0, DatagramConnectRequest, 0, c_connectRequestSize);
    // Each replace puts in as many bytes as it takes out, so the datagram keeps its size and the
    // later offsets stay right.
    request.replace(c_requestVersionOffset, 4, le32(c_protocolVersion));
    request.replace(c_requestBuildOffset, 4, le32(1600));
    // Free ids are handed out from 0.
    const std::string ack = datagram(0, DatagramAcceptAck, 0, c_acceptAckSize);
    // The header is followed by four payload bytes, and the length field is set to the same 4;
    // change them together.
    std::string data = datagram(0, DatagramData, 1, c_dataHeaderSize + 4);
    data.replace(c_dataLengthOffset, 2, le16(4));
    data.replace(c_dataHeaderSize, 4, "abcd");
    std::string ping = datagram(0, DatagramPing, 2, c_pingSize);
    ping[c_pingHasSentOffset] = 1;
    std::string disconnect = datagram(0, DatagramDisconnect, 3, c_disconnectSize);
    disconnect.replace(c_disconnectReasonOffset, 4, le32(3));

    seed("net_server", "connect", record(0, request));
    // A whole connection from one peer in order, with data, ping and disconnect numbered 1, 2 and
    // 3.
    seed("net_server", "session", record(0, request) + record(0, ack) + record(0, data) + record(0, ping) +
                                      record(0, disconnect));
    // Mixes peers at different stages: 0 completes its handshake, 1 only asks, 2 sends data
    // without having asked, and 3 asks last.
    seed("net_server", "two-peers", record(0, request) + record(1, request) + record(0, ack) + record(2, data) +
                                        record(3, request));
    seed("net_server", "probe", record(0, datagram(0, DatagramProbe, 0, c_datagramHeaderSize)));
}

// Builds a small archive on disk with the product's writer and returns its bytes. The work folder
// is relative to the current directory and is removed again before returning. An empty result
// means failure, which is also recorded in `g_failed`.
std::string flatArchive(uint32_t compression) {
    using namespace kesk::orn2::io;
    const std::string path = "seed-work/archives/vd2740/levels/sample.okr";
    fs::create_directories("seed-work/archives/vd2740/levels");
    UnixFileSystem* files = new UnixFileSystem();
    std::string bytes;
    FlatArchiveWriter writer;
    if (writer.create(files, path, compression)) {
        // The entries are named under the writer's own mount prefix, which is available once
        // `create` has succeeded.
        const std::string prefix = writer.mountPrefix();
        writer.add(prefix + "init.con", "game.setNameTagDistance 50 200\n");
        // Two long runs of one byte each, which give a compressing writer something to shrink.
        writer.add(prefix + "heightmap.raw", std::string(300, 'h') + std::string(300, '\x7f'));
        writer.add(prefix + "objects/spawn.con", "object.create spawnpoint\n");
        // The file is read back only after `finish` has succeeded; the reader closes at the end of
        // this block, before the folder is deleted.
        if (writer.finish()) {
            std::ifstream in(path, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), {});
        }
    }
    files->release();
    fs::remove_all("seed-work");
    if (bytes.empty()) {
        std::fprintf(stderr, "fuzz_seeds: the flat archive writer failed\n");
        g_failed = true;
    }
    return bytes;
}

// A zip of one stored and one deflated entry, laid out by hand.
std::string zipArchive() {
    struct Entry {
        std::string name;
        std::string content;
        bool deflate;
    };
    const Entry entries[] = {{"vd2740/levels/sample/init.con", "run objects.con\n", false},
                             {"vd2740/levels/sample/objects.con", std::string(200, 'o') + "\n", true}};
    // `body` collects the local headers with their data and `directory` the matching central
    // records; the directory has to come after all the entries.
    std::string body, directory;
    for (const Entry& e : entries) {
        std::string stored = e.content;
        if (e.deflate) {
            z_stream z{};
            // Negative window bits ask zlib for a raw deflate stream without its own header and
            // trailer, which is what a zip entry holds.
            deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
            // Ample for the 201 input bytes, so a single call with Z_FINISH completes the stream;
            // the string is then cut to what was produced.
            std::string out(512, '\0');
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(e.content.data()));
            z.avail_in = uInt(e.content.size());
            z.next_out = reinterpret_cast<Bytef*>(out.data());
            z.avail_out = uInt(out.size());
            deflate(&z, Z_FINISH);
            out.resize(z.total_out);
            deflateEnd(&z);
            stored = out;
        }
        // Taken over the uncompressed content for both entries, since a zip reader checks the data
        // after unpacking.
        const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(e.content.data()), uInt(e.content.size())));
        const uint32_t method = e.deflate ? 8 : 0;
        // These 26 bytes are the same in the local header and the central record, so they are
        // built once. The compressed size comes before the original size; for the stored entry the
        // two are equal.
        const std::string common = le16(20) + le16(0) + le16(method) + le32(0) + le32(crc) +
                                   le32(uint32_t(stored.size())) + le32(uint32_t(e.content.size())) +
                                   le16(uint32_t(e.name.size())) + le16(0);
        // Must be read before the entry is appended, as the central record points to the start of
        // the local header. The first entry takes 30 header, 29 name and 16 content bytes, so the
        // second starts at 75.
        const uint32_t offset = uint32_t(body.size());
        body += le32(0x04034b50) + common + e.name + stored;
        directory += le32(0x02014b50) + le16(20) + common + le16(0) + le16(0) + le16(0) + le32(0) + le32(offset) +
                     e.name;
    }
    // The two entry counts are written as literals and have to follow the size of `entries`. The
    // directory's offset equals the size of `body`, because it begins right behind it.
    const std::string end = le32(0x06054b50) + le16(0) + le16(0) + le16(2) + le16(2) +
                            le32(uint32_t(directory.size())) + le32(uint32_t(body.size())) + le16(0);
    return body + directory + end;
}

void archiveSeeds() {
    using namespace kesk::orn2::io;
    // Same three files in both archives; only the compression differs.
    const std::string stored = flatArchive(FCStored);
    const std::string lzo = flatArchive(FCLzo);
    // Kind bytes: 0 raw flat, 2 flat with the check word fixed up by the harness, 1 zip.
    seed("archive", "flat-stored", std::string(1, '\0') + stored);
    seed("archive", "flat-lzo", std::string(1, '\0') + lzo);
    // Identical to the previous seed apart from the kind byte, so a changed archive can get past
    // the check word.
    seed("archive", "flat-lzo-unsealed", std::string(1, '\2') + lzo);
    seed("archive", "zip", std::string(1, '\1') + zipArchive());
}

void consoleSeeds() {
    const char* lines[] = {
        "game.setNameTagDistance 50 200\nconsole.worldsize 2048\ngame.viewDistance 0.75",
        "var v_a = 1\nif v_a == 1\necho yes\nelseIf v_a == 2\necho two\nelse\necho no\nendIf",
        "var v_i = 0\nwhile v_i < 3\nv_i = v_i + 1\nendWhile\necho v_i",
        "alias sayHi echo hi\nsayHi\nconst C_X = 4\necho C_X",
        "rem a comment\nbeginRem\nanything\nendRem\nfileManager.mountArchive x.okr y",
    };
    // Numbers the seeds by position, so inserting a text in the middle renames those after it.
    int i = 0;
    for (const char* text : lines) seed("console", "lines-" + std::to_string(i++), std::string(1, '\0') + text);
    // The leading 1 marks a script, against 0 for the plain lines above. This text reads script
    // arguments and ends by running another file.
    seed("console", "script", std::string(1, '\1') + "if v_arg1 == a\nreturn\nendIf\necho v_arg2\nrun fuzz.con\n");
}

// The console harness's dictionary: every command name as start-up registers it, and the script statements.
// The interpreter finds commands by hash, so the fuzzer could not learn the names from its comparisons.
void consoleDictionary() {
    // Registration has to succeed before the registry is read further down; on failure the
    // function returns without writing a dictionary.
    kesk::vd::Setup* setup = new kesk::vd::Setup();  // lives on: the commands refer to it
    if (!setup->registerModules()) {
        std::fprintf(stderr, "fuzz_seeds: the modules did not register\n");
        g_failed = true;
        return;
    }
    std::string dictionary;
    // Writes one quoted entry per line without escaping anything.
    const auto add = [&dictionary](const std::string& word) { dictionary += "\"" + word + "\"\n"; };
    for (const char* word : {"alias", "beginNoExecution", "beginRem", "const", "echo", "else", "elseIf", "endIf",
                             "endNoExecution", "endRem", "endWhile", "if", "include", "listalias", "rem", "return",
                             "run", "unalias", "var", "while", "v_arg1", "v_result", " == ", " != ", " < ", " + "})
        add(word);
    for (const kesk::orn2::ConsoleObject* command : kesk::orn2::consoleRegistry.getAllObjects()) {
        const std::string object = command->getObjectName();
        // Joins object and method with a dot, as in game.viewDistance; a command without an object
        // goes in under its method name alone.
        const std::string name = object.empty() ? command->getMethodName() : object + "." + command->getMethodName();
        // A name with a quote or a backslash would break the quoted entry, so it is left out.
        if (name.find_first_of("\"\\") == std::string::npos) add(name);
    }
    std::ofstream out(g_root / "console.dict", std::ios::trunc);
    out << "# Written by fuzz_seeds: the console's command names and script statements.\n" << dictionary;
    if (!out) {
        std::fprintf(stderr, "fuzz_seeds: cannot write console.dict\n");
        g_failed = true;
    }
}

// The first byte tells the two forms apart: 1 goes before the structured login and requests, 0
// before the raw bytes.
void remoteConsoleSeeds() {
    using namespace vdtest::rcon;
    // Each text is preceded by one length byte, so admin and secret become 5, admin, 6, secret. A
    // text must not exceed 255 characters.
    const auto login = [](const std::string& user, const std::string& password) {
        return std::string(1, char(user.size())) + user + std::string(1, char(password.size())) + password;
    };
    seed("remote_console", "login", std::string(1, '\1') + login("admin", "secret"));
    seed("remote_console", "request", std::string(1, '\1') + login("admin", "secret") +
                                          requestBytes("echo 0", {"first", "second"}) + requestBytes("echo 1", {"x"}));
    seed("remote_console", "unknown-service",
         std::string(1, '\1') + login("admin", "secret") + requestBytes("nothing 0"));
    seed("remote_console", "wrong-login", std::string(1, '\1') + login("admin", "guess"));
    // The first count matches the six characters behind it, while the second says 7 and only six
    // follow, so the input ends early.
    seed("remote_console", "raw", std::string(1, '\0') + word(6) + std::string(6, 'a') + word(7) + "secret");
}

// Seeds for two query harnesses: key queries delimited by backslashes, and queries chosen by a
// single letter.
void listingSeeds() {
    for (const char* query : {"\\basic\\", "\\status\\", "\\info\\\\rules\\", "\\players\\", "\\echo\\hello",
                              "\\secure\\ABCDEF", "\\status\\\\secure\\xyz", "\\f\\\\queryid\\9.1",
                              "\\echo\\a\\b\\basic\\"}) {
        std::string name = query;
        for (char& c : name)
            if (c == '\\') c = '_';
        seed("query_report", "q" + name, query);
    }
    seed("ase_query", "status", "s");
    seed("ase_query", "ping", "p");
    // The only one of these four with data behind its letter: eight bytes.
    seed("ase_query", "verify", std::string("v") + "\x01\x02\x03\x04\x05\x06\x07\x08");
    seed("ase_query", "other", "x");
}

// Offers the path handling one ordinary relative path and several awkward ones: backslashes, a
// parent folder, an absolute path, a doubled slash and a leading dot.
void downloadSeeds() {
    for (const char* name : {"maps/level.zip", "a\\b\\c.con", "../up.txt", "/absolute", "dir//x", "./here"}) {
        std::string file = name;
        // Flattens the path into a usable file name, so ../up.txt becomes ___up_txt and cannot
        // leave the corpus folder. The cast is needed because isalnum is undefined for negative
        // values.
        for (char& c : file)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        seed("download_path", file, name);
    }
}

// Copies the bit pattern instead of converting the value: 0.5f is 0x3F000000 and comes out as 00
// 00 00 3F.
std::string leFloat(float v) {
    uint32_t bits = 0;
    std::memcpy(&bits, &v, 4);
    return le32(bits);
}
std::string leVec3(float x, float y, float z) { return leFloat(x) + leFloat(y) + leFloat(z); }

// Saves any mesh with a matching `save` into a memory stream and returns a copy of the bytes,
// which stays valid after the stream is freed.
template <typename Mesh>
std::string savedMesh(Mesh& mesh) {
    kesk::orn2::RefPtr<kesk::orn2::io::MemStream> out =
        kesk::orn2::RefPtr<kesk::orn2::io::MemStream>::adopt(new kesk::orn2::io::MemStream());
    mesh.save(static_cast<kesk::orn2::io::IMemStream&>(*out));
    return std::string(reinterpret_cast<const char*>(out->getData()), out->size());
}

void collisionMeshSeeds() {
    using namespace kesk::orn2;
    using namespace kesk::orn2::geom;
    // A simple mesh of a 4 x 4 quad floor with a wall, built and saved by the mesh itself: enough faces for splits.
    RefPtr<SimpleCollisionMesh> simple = RefPtr<SimpleCollisionMesh>::adopt(new SimpleCollisionMesh());
    // Adds 25 vertices row by row, so the vertex at column x of row z has number z * 5 + x; the
    // faces below rely on this order.
    for (int z = 0; z <= 4; ++z)
        for (int x = 0; x <= 4; ++x) simple->addVertex(Vec3(x * 3.0f, 1.0f, z * 3.0f));
    for (int z = 0; z < 4; ++z)
        for (int x = 0; x < 4; ++x) {
            // Number of the quad's first corner; i + 1 is its neighbour in the row and i + 5 the
            // one in the next row. The last quad has i = 18 and uses 18, 19, 23 and 24, so no
            // index passes 24.
            const auto i = static_cast<uint16_t>(z * 5 + x);
            simple->addFace(i, static_cast<uint16_t>(i + 1), static_cast<uint16_t>(i + 5), 90);
            simple->addFace(static_cast<uint16_t>(i + 1), static_cast<uint16_t>(i + 6), static_cast<uint16_t>(i + 5),
                            2);
        }
    // Comes after the last face and before the mesh is saved.
    simple->finish();
    seed("collision_mesh", "simple", std::string(1, '\0') + savedMesh(*simple));

    // A grid mesh by hand from the stream layout: a 1 x 1 top grid over 0 .. 4 listing one sub-grid of 2 x 2
    // cells, each listing the one face of the plane y = 0.
    std::string grid = le32(2) + leFloat(0) + leFloat(0) + leFloat(4) + leFloat(4) + le32(1);
    grid += le32(1) + le32(0);                               // top cells
    grid += le32(2) + le16(0) + le16(0xFFFF);                // sub-grid runs
    // Three vertices with y = 0, so the upward normals given below fit the face.
    grid += le32(3) + leVec3(0, 0, 0) + leVec3(4, 0, 0) + leVec3(0, 0, 4);
    // A count, then that many numbers: the single face uses vertices 0, 1 and 2. The other lists
    // follow the same pattern, so a changed list needs its count changed too.
    grid += le32(3) + le32(0) + le32(1) + le32(2);           // face vertices
    grid += le32(1) + leVec3(0, 1, 0);                       // vertex normals
    grid += le32(3) + le32(0) + le32(0) + le32(0);           // face normal numbers
    grid += le32(1) + std::string(1, '\3');                 // face materials
    grid += le32(1) + leVec3(0, 1, 0);                       // face normals
    grid += le32(1) + leFloat(0) + leFloat(0) + leFloat(4) + leFloat(4) + leFloat(0.5f) + le32(2);
    grid += std::string(1, '\1');                            // runs in the 16-bit list
    // One entry for each of the 2 x 2 cells, all naming position 0, so the four cells share one
    // run.
    grid += le32(4) + le32(0) + le32(0) + le32(0) + le32(0);
    grid += le32(2) + le16(0) + le16(0xFFFF) + le32(0);
    seed("collision_mesh", "grid", std::string(1, '\1') + grid);

    // A portal mesh of a square and a triangle in the oldest form (the tree is built on reading), and the same
    // saved as the current form with its tree.
    std::string portals = le32(1) + le32(2);
    portals += le32(4) + leVec3(0, 0, 0) + leVec3(2, 0, 0) + leVec3(2, 2, 0) + leVec3(0, 2, 0);
    portals += le32(3) + leVec3(0, 3, 1) + leVec3(1, 3, 1) + leVec3(0, 4, 1);
    seed("collision_mesh", "portal-old", std::string(1, '\2') + portals);
    RefPtr<PortalMesh> portal = RefPtr<PortalMesh>::adopt(new PortalMesh());
    RefPtr<io::MemStream> in = RefPtr<io::MemStream>::adopt(new io::MemStream());
    in->write(portals.data(), static_cast<uint32_t>(portals.size()));
    // Back to the start, so that loading begins at the first byte just written.
    in->seek(io::SOBegin, 0);
    if (!portal->load(static_cast<io::IMemStream&>(*in))) {
        std::fprintf(stderr, "fuzz_seeds: the portal mesh seed does not load\n");
        g_failed = true;
    }
    // Reading the old form and saving the result yields the current form, without its tree having
    // to be laid out by hand.
    seed("collision_mesh", "portal", std::string(1, '\2') + savedMesh(*portal));
}

// A record of the client events harness: its kind, its length and its bytes.
std::string clientRecord(uint8_t kind, const std::string& bytes) {
    return std::string(1, char(kind)) + le16(uint32_t(bytes.size())) + bytes;
}

// Events as the wire carries them, one after the other.
std::string eventStream(const std::vector<kesk::vd::StreamableEvent*>& events) {
    // One stream is shared by all the events, so they follow one another without the byte
    // alignment that separate streams would give.
    BitStream out(4096);
    for (kesk::vd::StreamableEvent* event : events) {
        event->write(out);
        // Takes over the events it is handed: each is deleted once written, so callers pass fresh
        // heap objects and must not use them afterwards.
        delete event;
    }
    return streamBytes(out);
}

// `total` is the length of the whole message, not of this piece: "first half, " has 12 characters
// and "then more" 9, so both carry 21. The text is copied without a terminator and has to fit the
// event's character array.
kesk::vd::StreamableEvent* chatFragment(const std::string& text, bool first, uint8_t total, bool everyone) {
    auto* fragment = new kesk::vd::ChatFragmentEvent;
    fragment->m_firstFragment = first;
    fragment->m_everyone = everyone;
    fragment->m_totalLength = total;
    fragment->m_count = uint8_t(text.size());
    text.copy(fragment->m_characters, text.size());
    return fragment;
}

kesk::vd::StreamableEvent* remoteCommand(const std::string& password, const std::string& command) {
    auto* event = new kesk::vd::RemoteCommandEvent;
    kesk::vd::storeEventText(event->m_password, sizeof event->m_password, password, 8);
    kesk::vd::storeEventText(event->m_command, command);
    return event;
}

// Creates an event, lets `fill` set the fields that matter and returns it as the base type, so
// that different events fit in one list. Fields not set keep what the constructor gave them.
template <typename E, typename F>
kesk::vd::StreamableEvent* made(F fill) {
    auto* event = new E;
    fill(*event);
    return event;
}

void clientEventSeeds() {
    using namespace kesk::vd;
    // A record of kind 2 with one byte, 20; it is appended to several seeds after their events.
    const std::string frames = clientRecord(2, std::string(1, char(20)));
    // The second rename arrives after the frames record, not in the same batch as the first.
    seed("client_events", "names-and-teams",
         clientRecord(0, eventStream({new SetPlayerNameEvent(0, "renamed"),
                                      made<SetTeamEvent>([](SetTeamEvent& e) { e.m_team = 2; }),
                                      made<SetTeamEvent>([](SetTeamEvent& e) { e.m_team = 0; })})) +
             frames + clientRecord(0, eventStream({new SetPlayerNameEvent(0, "again")})));
    // Holds a message complete in one fragment, then one split over two, where only the first
    // piece has its flag set.
    seed("client_events", "chat-and-radio",
         clientRecord(0, eventStream({chatFragment("hello all", true, 9, true),
                                      chatFragment("first half, ", true, 21, false),
                                      chatFragment("then more", false, 21, false),
                                      made<RadioMessageEvent>([](RadioMessageEvent& e) { e.m_message = 3; }),
                                      made<RadioMessageEvent>([](RadioMessageEvent& e) {
                                          e.m_message = 7;
                                          e.m_broadcast = true;
                                      })})) +
             frames);
    seed("client_events", "votes",
         clientRecord(0, eventStream({made<VoteEvent>([](VoteEvent& e) { e.m_target = 1; }),
                                      made<VoteEvent>([](VoteEvent& e) { e.m_kind = 1; }),
                                      made<VoteEvent>([](VoteEvent& e) { e.m_kind = 3; })})) +
             clientRecord(2, std::string(1, char(63))));
    // The same command with the same password comes before and after three tries with a different
    // one, so the harness sees it on both sides of the repeated attempts.
    seed("client_events", "remote-commands",
         clientRecord(0, eventStream({remoteCommand("fuzz", "admin.listPlayers"), remoteCommand("nope", "x.y"),
                                      remoteCommand("nope", "x.y"), remoteCommand("nope", "x.y"),
                                      remoteCommand("fuzz", "admin.listPlayers")})));
    seed("client_events", "spawns-kits-signals",
         clientRecord(0, eventStream({made<SpawnRequestEvent>([](SpawnRequestEvent& e) {
                                          e.m_spawnGroup = 1;
                                          e.m_kit = 2;
                                      }),
                                      made<ChangeKitEvent>([](ChangeKitEvent& e) { e.m_kit = 1; }),
                                      made<SpecialGameEvent>([](SpecialGameEvent& e) { e.m_kind = 0; }),
                                      made<SpecialGameEvent>([](SpecialGameEvent& e) { e.m_kind = 2; }),
                                      made<SpecialGameEvent>([](SpecialGameEvent& e) { e.m_kind = 3; }),
                                      made<DebugEvent>([](DebugEvent& e) { e.m_number = 9; }),
                                      made<ConnectionTypeEvent>([](ConnectionTypeEvent& e) { e.m_connectionType = 2; })})));
    std::vector<StreamableEvent*> flood;
    // 48 events in a single record, renames n0 to n23 alternating with the same complete chat
    // message.
    for (int i = 0; i < 24; ++i) {
        flood.push_back(new SetPlayerNameEvent(0, "n" + std::to_string(i)));
        flood.push_back(chatFragment("spam", true, 4, true));
    }
    seed("client_events", "flood", clientRecord(0, eventStream(flood)) + frames);
    // An upload's first part, and a packet whose mask names a part it does not carry.
    ClientConnection uploader;
    uploader.setConnectionId(0);
    const std::string block(100, 'u');
    uploader.getDownloadManager().queueData(block.data(), uint32_t(block.size()));
    std::string upload;
    // Stops early if the connection has nothing to send; each packet is copied and acknowledged
    // before the next is asked for.
    for (int i = 0; i < 2 && uploader.sendPacket(); ++i) {
        upload += clientRecord(1, streamBytes(uploader.getSendStream()));
        uploader.processAck(true);
    }
    seed("client_events", "upload", upload + frames);
    seed("client_events", "short-packet", clientRecord(1, std::string(1, '\x3F')));
}

}  // namespace

// Returns 2 for wrong usage, and 1 if the event system does not come up or a step has set
// `g_failed`. A failed step does not stop the later ones, so a run that returns 1 may still leave
// part of the corpus behind.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds <corpus folder>\n");
        return 2;
    }
    // Made absolute once, so the corpus path no longer depends on the current directory.
    g_root = fs::absolute(argv[1]);
    fs::create_directories(g_root);
    vdfuzz::installLogSinks();
    // First: start-up's modules bring the stream and pool classes that the writers below use.
    consoleDictionary();
    // The steps below create and write game events, so without this system there is no point in
    // going on.
    if (!vdtest::bringUpGameEventSystem()) return 1;
    eventSeeds();
    clientPacketSeeds();
    netServerSeeds();
    archiveSeeds();
    consoleSeeds();
    remoteConsoleSeeds();
    listingSeeds();
    downloadSeeds();
    collisionMeshSeeds();
    clientEventSeeds();
    return g_failed ? 1 : 0;
}
