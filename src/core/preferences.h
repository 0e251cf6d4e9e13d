#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace kavoru {

// The per-user preferences store, shared by every clinic opened on this computer: the
// Windows registry on Windows, an INI file elsewhere. Each key has a typed accessor that
// knows what an absent (or unreadable) value means. Safe to use from any thread.
//
// A write changes the store in memory at once (every reader in this process sees it); the
// writes of a moment are synced to the disk together, once, on the I/O pool, and whatever is
// still unsynced when the program ends is synced then.
namespace prefs {

// Key names as stored.
inline constexpr const char *kLocale = "locale";
inline constexpr const char *kRecentDatabases = "recent_databases_list";
inline constexpr const char *kLastServerIp = "last_server_ip";
inline constexpr const char *kLastShareFolder = "last_share_folder";
inline constexpr const char *kLastNetworkFilePath = "last_network_file_path";
inline constexpr const char *kSelectedDesign = "selected_design";
inline constexpr const char *kIsShamsi = "is_shamsi";
inline constexpr const char *kSavedBackgroundImage = "saved_background_image";
inline constexpr const char *kClinicLogo = "clinic_logo";
inline constexpr const char *kNetworkSharingEnabled = "network_sharing_enabled";
inline constexpr const char *kPdfAsPicture = "pdf_as_picture";
inline constexpr const char *kDesign1Prefix = "design1_";
inline constexpr const char *kDesign1ActiveItems = "design1_active_items";

// The interface language code; nullopt when nothing is stored (first launch).
std::optional<QString> locale();
void setLocale(const QString &code);

// Recent clinic databases, "name|path", most recent first; empty when absent.
QStringList recentDatabases();
void setRecentDatabases(const QStringList &entries);

// Network login; nullopt when absent (the caller applies its default).
std::optional<QString> lastServerIp();
void setLastServerIp(const QString &value);
std::optional<QString> lastShareFolder();
void setLastShareFolder(const QString &value);
std::optional<QString> lastNetworkFilePath();
void setLastNetworkFilePath(const QString &value);
void removeLastNetworkFilePath();

// Prescription design 1..6 as stored; 2 when absent or not a number. Values outside 1..6
// are returned as they are: the caller decides what they show.
int selectedDesign();
void setSelectedDesign(int design);

// Shamsi (true, the default) or Gregorian dates.
bool isShamsi();
void setIsShamsi(bool shamsi);

std::optional<QString> savedBackgroundImage();
void setSavedBackgroundImage(const QString &path);
void removeSavedBackgroundImage();

std::optional<QString> clinicLogo();
void setClinicLogo(const QString &path);
void removeClinicLogo();

bool networkSharingEnabled();
void setNetworkSharingEnabled(bool enabled);

// Prescription PDFs as lossless pictures of the sheets (true) instead of pages of text (false,
// the default).
bool pdfAsPicture();
void setPdfAsPicture(bool asPicture);

// Untyped access for the free-layout design's own keys ("design1_..."): reals, texts,
// integers and lists of texts. An INI file gives every scalar back as text; convert with
// QVariant's toDouble/toInt.
QVariant value(const QString &key);
void setValue(const QString &key, const QVariant &value);
void remove(const QString &key);
bool contains(const QString &key);

// Tests (and only tests) keep their preferences in a file of their own; an empty path
// returns to the user's store.
void useFile(const QString &iniPath);
// Removes every key of the current store.
void clearAll();

// Syncs what was written to the disk now, on the calling thread (tests that read the file;
// the end of the program).
void flush();

} // namespace prefs
} // namespace kavoru
