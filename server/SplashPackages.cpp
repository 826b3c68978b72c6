/*
 * Builds zip archives in memory, without compression, and uses them to make a splash package for a
 * requested path. packageFor checks the path, takes the id from the file name and composes the
 * entries; makeZip lays them out as local records, then the central directory, then the end
 * record. Nothing is read from disk, so the same path gives the same bytes each time.
 */
#include "server/SplashPackages.h"

#include <zlib.h>

#include <string>
#include <vector>

namespace server {

namespace {

// Zip numbers are little-endian; shifting gives that order on any machine. 0x0102 is written as 02
// 01.
void put16(base::Bytes& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value & 0xff));
    out.push_back(static_cast<uint8_t>((value >> 8) & 0xff));
}

void put32(base::Bytes& out, uint32_t value) {
    put16(out, value & 0xffff);
    put16(out, value >> 16);
}

} // namespace

base::Bytes SplashPackages::makeZip(const std::vector<std::pair<std::string, std::string>>& entries) {
    base::Bytes out;
    base::Bytes directory;
    for (const auto& [name, body] : entries) {
        // The checksum covers the stored body; a reader compares it with what it unpacks.
        const auto crc = static_cast<uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
        // Taken before the local header is appended, since the directory record must point at the
        // header's first byte.
        const auto offset = static_cast<uint32_t>(out.size());
        const auto size = static_cast<uint32_t>(body.size());
        const auto nameSize = static_cast<uint32_t>(name.size());
        // Local header: version 10, no flags, stored, a fixed date.
        put32(out, 0x04034b50);
        put16(out, 10);
        put16(out, 0);
        put16(out, 0);
        put16(out, 0);
        put16(out, 0x5c21);
        put32(out, crc);
        // Written twice, as packed and unpacked size, which are equal because the body is stored
        // as it is.
        put32(out, size);
        put32(out, size);
        put16(out, nameSize);
        put16(out, 0);
        out.insert(out.end(), name.begin(), name.end());
        out.insert(out.end(), body.begin(), body.end());
        // Its central directory record.
        put32(directory, 0x02014b50);
        put16(directory, 20);
        put16(directory, 10);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0x5c21);
        put32(directory, crc);
        put32(directory, size);
        put32(directory, size);
        put16(directory, nameSize);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        // A name ending in a slash, such as "img/", is marked as a folder.
        put32(directory, name.ends_with('/') ? 0x10 : 0);
        put32(directory, offset);
        directory.insert(directory.end(), name.begin(), name.end());
    }
    // Must be read before the directory is appended, or it would point past it.
    const auto directoryOffset = static_cast<uint32_t>(out.size());
    out.insert(out.end(), directory.begin(), directory.end());
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    // The entry count appears twice: for this disk and for the whole archive, which has only one.
    put16(out, static_cast<uint32_t>(entries.size()));
    put16(out, static_cast<uint32_t>(entries.size()));
    put32(out, static_cast<uint32_t>(directory.size()));
    put32(out, directoryOffset);
    put16(out, 0);
    return out;
}

std::optional<base::Bytes> SplashPackages::packageFor(std::string_view path) {
    constexpr std::string_view folder = "/splash/";
    if (!path.starts_with(folder) || !path.ends_with(".zip")) {
        return std::nullopt;
    }
    // Cuts the 8 characters of the folder and the 4 of ".zip". The two cannot overlap, so the
    // length does not go below zero.
    const std::string name(path.substr(folder.size(), path.size() - folder.size() - 4));
    // The leading digits are the id: "12leaving" gives "12", and a name that starts with no digit
    // gives an empty id.
    const std::string id = name.substr(0, name.find_first_not_of("0123456789"));
    std::vector<std::pair<std::string, std::string>> entries{
        {"index.html", "<html><head><meta charset=\"utf-8\"><title>ksplash_id</title></head>"
                       "<body style=\"background:#f7d3e0;text-align:center\"><h1>新年快乐</h1>"
                       "<p>亲爱的kuser_name，凯沃网 " +
                           id +
                           " 号页面祝你新年快乐！</p>"
                           "<p><img src=\"khead_url\" width=\"80\" height=\"80\"></p>"
                           "<p>版本 kclient_version · kdevice_model</p>"
                           "<p><a href=\"http://kserver_host/activity/" +
                           id +
                           "\">看看活动</a></p>"
                           "<p>订阅：ksubscribe_status</p></body></html>"},
        {"img/", ""},
        {"img/note.txt", "splash " + id}};
    // makeZip writes entry names unchanged, so the ".." reaches the client as it stands here.
    if (name.find("leaving") != std::string::npos) {
        entries.emplace_back("../escaped.html", "<html>out of its folder</html>");
    }
    return makeZip(entries);
}

} // namespace server
