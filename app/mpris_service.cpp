#include "app/mpris_service.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>

#include "app/playlist_player.h"
#include "platform/audio/audio_cover.h"
#include "platform/process/file_writer.h"
#include "platform/process/gui_thread.h"
#include "platform/process/live_files.h"
#include "platform/process/program_end.h"

namespace {
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kRoot = QStringLiteral("org.mpris.MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
constexpr const char* kArtPrefix = "flickerbox-art-";

const char* const kMimeTypes[] = {"audio/mpeg", "audio/ogg", "audio/flac", "audio/mp4",
                                  "audio/x-wav"};

bool IsArtFolderName(const std::string& name) {
  return name.rfind(kArtPrefix, 0) == 0 && name.size() == std::strlen(kArtPrefix) + 6;
}

std::string ArtParent() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  return runtime && *runtime ? runtime : TemporaryFolder();
}

// The folder the covers are written into: made at the first cover, locked
// while the run lives, removed at its end.
class TArtFolder {
 public:
  ~TArtFolder() { Remove(); }

  // The cover of `track` as a file, "" when it has none (or it cannot be
  // written: the panel then shows no picture).
  std::string Write(const std::string& track, uint64_t number) {
    RemoveFile();
    TAudioCover cover;
    if (ReadAudioCover(track, cover) != TAudioCoverResult::Found || !Make()) return "";
    const std::string ext = cover.Format == "jpeg" ? "jpg" : cover.Format;
    const std::string path = folder_ + "/cover-" + std::to_string(number) + "." + ext;
    std::string error;
    if (!WriteFileWhole(path, cover.Bytes, &error)) return "";
    file_ = path;
    return file_;
  }

 private:
  bool Make() {
    if (!folder_.empty()) return true;
    const std::string parent = ArtParent();
    std::string name = parent + "/" + kArtPrefix + "XXXXXX";
    if (!::mkdtemp(name.data())) return false;
    const int fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || !HoldWhileAlive(fd, name)) {
      if (fd >= 0) ::close(fd);
      ::rmdir(name.c_str());
      return false;
    }
    folder_ = name;
    lock_ = fd;
    hardEnd_ = AtHardEnd([name] {
      std::error_code ec;
      std::filesystem::remove_all(name, ec);
    });
    return true;
  }
  void RemoveFile() {
    if (!file_.empty()) ::unlink(file_.c_str());
    file_.clear();
  }
  void Remove() {
    if (folder_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
    ::close(lock_);
    ForgetHardEndStep(hardEnd_);
    folder_.clear();
  }

  std::string folder_;
  std::string file_;
  int lock_ = -1;
  int hardEnd_ = 0;
};

// A session bus that is there: named by DBUS_SESSION_BUS_ADDRESS or the
// desktop's socket in the runtime folder. Without either, libdbus would
// "autolaunch" a bus of its own on an X display (dbus-launch), which would
// outlive the program.
bool SessionBusNamed() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::error_code ec;
  return runtime && *runtime && std::filesystem::exists(std::string(runtime) + "/bus", ec);
}

QString Text(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

QString FileUrl(const std::string& path) {
  return QUrl::fromLocalFile(Text(path)).toString(QUrl::FullyEncoded);
}

class TMprisObject : public QDBusVirtualObject {
 public:
  TMprisObject(std::weak_ptr<TPlaylistPlayer> player, QObject* owner)
      : QDBusVirtualObject(owner), player_(std::move(player)) {}
  ~TMprisObject() override {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!service_.isEmpty()) bus.unregisterService(service_);
    bus.unregisterObject(kPath);
  }

  bool Publish() {
    if (!SessionBusNamed()) return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    if (!bus.registerVirtualObject(kPath, this, QDBusConnection::SingleNode)) return false;
    QString name = kRoot + QStringLiteral(".flickerbox");
    if (!bus.registerService(name)) {
      name += QStringLiteral(".instance") + QString::number(::getpid());
      if (!bus.registerService(name)) return false;
    }
    service_ = name;
    // What runs killed outright left (their locks are gone).
    SweepStale(ArtParent(), &IsArtFolderName);
    return true;
  }

  // GUI thread: takes what the player says now and tells the bus what changed.
  void Update(const TPlaylistPlayer& player) {
    const TPlaylistPlayer::TNowPlaying& now = player.Now();
    if (now.Number != number_) {
      number_ = now.Number;
      art_ = now.Stored || now.File.empty() ? "" : folder_.Write(now.File, now.Number);
    }
    QVariantMap metadata;
    if (now.Number > 0) {
      metadata[QStringLiteral("mpris:trackid")] = QVariant::fromValue(
          QDBusObjectPath(QStringLiteral("/org/flickerbox/track/") + QString::number(now.Number)));
      metadata[QStringLiteral("xesam:title")] = Text(now.Tags.Title);
      if (!now.Tags.Artist.empty())
        metadata[QStringLiteral("xesam:artist")] = QStringList{Text(now.Tags.Artist)};
      if (!now.Tags.Album.empty()) metadata[QStringLiteral("xesam:album")] = Text(now.Tags.Album);
      if (!now.File.empty() && !now.Stored)
        metadata[QStringLiteral("xesam:url")] = FileUrl(now.File);
      if (!art_.empty()) metadata[QStringLiteral("mpris:artUrl")] = FileUrl(art_);
    }
    const QString status = now.Playing ? QStringLiteral("Playing") : QStringLiteral("Stopped");
    QVariantMap changed;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (status != status_) changed[QStringLiteral("PlaybackStatus")] = status;
      if (metadata != metadata_) changed[QStringLiteral("Metadata")] = metadata;
      if (player.HasList() != hasList_) {
        changed[QStringLiteral("CanGoNext")] = player.HasList();
        changed[QStringLiteral("CanGoPrevious")] = player.HasList();
      }
      status_ = status;
      metadata_ = metadata;
      hasList_ = player.HasList();
    }
    if (changed.isEmpty() || service_.isEmpty()) return;
    QDBusMessage signal =
        QDBusMessage::createSignal(kPath, kProperties, QStringLiteral("PropertiesChanged"));
    signal << kPlayer << changed << QStringList();
    QDBusConnection::sessionBus().send(signal);
  }

  QString introspect(const QString&) const override {
    return QStringLiteral(
        "<interface name=\"org.mpris.MediaPlayer2\">"
        "<method name=\"Raise\"/><method name=\"Quit\"/>"
        "<property name=\"CanQuit\" type=\"b\" access=\"read\"/>"
        "<property name=\"CanRaise\" type=\"b\" access=\"read\"/>"
        "<property name=\"HasTrackList\" type=\"b\" access=\"read\"/>"
        "<property name=\"Identity\" type=\"s\" access=\"read\"/>"
        "<property name=\"DesktopEntry\" type=\"s\" access=\"read\"/>"
        "<property name=\"SupportedUriSchemes\" type=\"as\" access=\"read\"/>"
        "<property name=\"SupportedMimeTypes\" type=\"as\" access=\"read\"/>"
        "</interface>"
        "<interface name=\"org.mpris.MediaPlayer2.Player\">"
        "<method name=\"Next\"/><method name=\"Previous\"/><method name=\"Pause\"/>"
        "<method name=\"PlayPause\"/><method name=\"Stop\"/><method name=\"Play\"/>"
        "<method name=\"Seek\"><arg name=\"Offset\" type=\"x\" direction=\"in\"/></method>"
        "<method name=\"SetPosition\"><arg name=\"TrackId\" type=\"o\" direction=\"in\"/>"
        "<arg name=\"Position\" type=\"x\" direction=\"in\"/></method>"
        "<method name=\"OpenUri\"><arg name=\"Uri\" type=\"s\" direction=\"in\"/></method>"
        "<signal name=\"Seeked\"><arg name=\"Position\" type=\"x\"/></signal>"
        "<property name=\"PlaybackStatus\" type=\"s\" access=\"read\"/>"
        "<property name=\"LoopStatus\" type=\"s\" access=\"read\"/>"
        "<property name=\"Rate\" type=\"d\" access=\"read\"/>"
        "<property name=\"Shuffle\" type=\"b\" access=\"read\"/>"
        "<property name=\"Metadata\" type=\"a{sv}\" access=\"read\"/>"
        "<property name=\"Volume\" type=\"d\" access=\"read\"/>"
        "<property name=\"Position\" type=\"x\" access=\"read\"/>"
        "<property name=\"MinimumRate\" type=\"d\" access=\"read\"/>"
        "<property name=\"MaximumRate\" type=\"d\" access=\"read\"/>"
        "<property name=\"CanGoNext\" type=\"b\" access=\"read\"/>"
        "<property name=\"CanGoPrevious\" type=\"b\" access=\"read\"/>"
        "<property name=\"CanPlay\" type=\"b\" access=\"read\"/>"
        "<property name=\"CanPause\" type=\"b\" access=\"read\"/>"
        "<property name=\"CanSeek\" type=\"b\" access=\"read\"/>"
        "<property name=\"CanControl\" type=\"b\" access=\"read\"/>"
        "</interface>");
  }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.type() != QDBusMessage::MethodCallMessage) return false;
    const QString interface = message.interface();
    const QString member = message.member();
    if (interface == kProperties) return Properties(message, connection);
    if (interface == kRoot && (member == QLatin1String("Raise") || member == QLatin1String("Quit")))
      return Reply(message, connection, {});
    if (interface != kPlayer && !interface.isEmpty()) return false;
    void (TPlaylistPlayer::*action)() = nullptr;
    if (member == QLatin1String("Next")) action = &TPlaylistPlayer::Next;
    else if (member == QLatin1String("Previous")) action = &TPlaylistPlayer::Previous;
    else if (member == QLatin1String("Play")) action = &TPlaylistPlayer::Play;
    else if (member == QLatin1String("PlayPause")) action = &TPlaylistPlayer::PlayPause;
    // A stream here cannot wait where it stands: a pause stops, as "[o]".
    else if (member == QLatin1String("Pause") || member == QLatin1String("Stop"))
      action = &TPlaylistPlayer::Stop;
    else if (member == QLatin1String("Seek") || member == QLatin1String("SetPosition") ||
             member == QLatin1String("OpenUri"))
      return Reply(message, connection, {});  // CanSeek is false; no URI is taken
    if (!action) return false;
    std::weak_ptr<TPlaylistPlayer> weak = player_;
    PostToGuiThread([weak, action] {
      if (auto player = weak.lock()) (player.get()->*action)();
    });
    return Reply(message, connection, {});
  }

 private:
  static bool Reply(const QDBusMessage& message, const QDBusConnection& connection,
                    const QVariantList& arguments) {
    QDBusMessage reply = message.createReply(arguments);
    return connection.send(reply);
  }

  QVariantMap RootProperties() const {
    QStringList mime;
    for (const char* type : kMimeTypes) mime << QString::fromLatin1(type);
    return {{QStringLiteral("CanQuit"), false},
            {QStringLiteral("CanRaise"), false},
            {QStringLiteral("HasTrackList"), false},
            {QStringLiteral("Identity"), QStringLiteral("Flickerbox")},
            {QStringLiteral("DesktopEntry"), QStringLiteral("flickerbox")},
            {QStringLiteral("SupportedUriSchemes"), QStringList{QStringLiteral("file")}},
            {QStringLiteral("SupportedMimeTypes"), mime}};
  }

  QVariantMap PlayerProperties() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return {{QStringLiteral("PlaybackStatus"), status_},
            {QStringLiteral("LoopStatus"),
             hasList_ ? QStringLiteral("Playlist") : QStringLiteral("None")},
            {QStringLiteral("Rate"), 1.0},
            {QStringLiteral("Shuffle"), false},
            {QStringLiteral("Metadata"), metadata_},
            {QStringLiteral("Volume"), 1.0},
            {QStringLiteral("Position"), qlonglong(0)},
            {QStringLiteral("MinimumRate"), 1.0},
            {QStringLiteral("MaximumRate"), 1.0},
            {QStringLiteral("CanGoNext"), hasList_},
            {QStringLiteral("CanGoPrevious"), hasList_},
            {QStringLiteral("CanPlay"), true},
            {QStringLiteral("CanPause"), true},
            {QStringLiteral("CanSeek"), false},
            {QStringLiteral("CanControl"), true}};
  }

  bool Properties(const QDBusMessage& message, const QDBusConnection& connection) {
    const QList<QVariant> args = message.arguments();
    const QString member = message.member();
    const QString interface = args.value(0).toString();
    QVariantMap all;
    if (interface == kRoot) all = RootProperties();
    else if (interface == kPlayer) all = PlayerProperties();
    if (member == QLatin1String("GetAll"))
      return Reply(message, connection, {QVariant::fromValue(all)});
    if (member == QLatin1String("Get")) {
      const QString name = args.value(1).toString();
      if (!all.contains(name)) {
        connection.send(
            message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                                     QStringLiteral("no such property: ") + name));
        return true;
      }
      return Reply(message, connection, {QVariant::fromValue(QDBusVariant(all.value(name)))});
    }
    if (member == QLatin1String("Set")) {
      connection.send(
          message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.PropertyReadOnly"),
                                   QStringLiteral("the player's properties are read-only")));
      return true;
    }
    return false;
  }

  std::weak_ptr<TPlaylistPlayer> player_;
  QString service_;
  TArtFolder folder_;
  uint64_t number_ = 0;
  std::string art_;
  mutable std::mutex mutex_;
  QString status_ = QStringLiteral("Stopped");
  QVariantMap metadata_;
  bool hasList_ = false;
};
}  // namespace

void PublishMprisPlayer(const std::shared_ptr<TPlaylistPlayer>& player, QObject* owner) {
  auto* object = new TMprisObject(player, owner);
  if (!object->Publish()) {
    delete object;
    return;
  }
  object->Update(*player);
  std::weak_ptr<TPlaylistPlayer> weak = player;
  // The player calls back while the object lives: the object goes with
  // `owner`, and takes its callback with it.
  player->SetChanged([weak, object] {
    if (auto p = weak.lock()) object->Update(*p);
  });
  QObject::connect(object, &QObject::destroyed, [weak] {
    if (auto p = weak.lock()) p->SetChanged({});
  });
}
