#pragma once
#include <cstdint>
#include <string>

namespace kesk::vd {

// Our stand-in for the list service kit's version check: an HTTP/1.0 GET of the version-check page from the
// service below. The host is the loopback address, so nothing here reaches outside the machine unless the
// build says otherwise; nothing in the answer is run or fetched, its values only go to the callback.
constexpr const char* c_versionCheckHost = "127.0.0.1";
constexpr uint16_t c_versionCheckPort = 2023;
constexpr const char* c_versionCheckPath = "/motd/vercheck.asp";
constexpr int32_t c_versionCheckConnectMs = 3000;
// For the whole answer, from the request sent to the connection closed.
constexpr int32_t c_versionCheckReadMs = 5000;
// A longer answer is no version-check answer: the request fails.
constexpr size_t c_versionCheckMaxAnswer = 16384;
// The longest name and download address handed to the callback; longer ones are cut.
constexpr size_t c_versionCheckMaxName = 255;
constexpr size_t c_versionCheckMaxUrl = 100;

// (newVersion, mandatory, newVersionName, fileId, downloadUrl, param). On any failure, or without a newer
// version: (false, false, "", 0, "", param).
using VersionCheckCallback = void (*)(bool newVersion, bool mandatory, const char* newVersionName, int32_t fileId,
                                      const char* downloadUrl, void* param);

// Asks the service whether a newer version exists. False when the version id or the callback is missing;
// otherwise true, and the callback has run when the call returns (there is no request queue, so a call without
// `blocking` waits as well).
bool requestVersionCheck(int32_t productId, const char* versionId, int32_t distributionId,
                         VersionCheckCallback callback, bool blocking, void* param);

// The service's port; tests aim it at a stub of their own. 0 restores the default.
void setVersionCheckPort(uint16_t port);

// The request's query text: "productid=%d&versionuniqueid=%s&distid=%d", the version id percent-encoded.
std::string buildVersionCheckQuery(int32_t productId, const std::string& versionId, int32_t distributionId);

}  // namespace kesk::vd
