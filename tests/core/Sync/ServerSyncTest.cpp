#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include "Account/AccountClient.hpp"
#include "Account/AccountStore.hpp"
#include "AccountServerProcess.hpp"
#include "MemoryUserDefaults.hpp"
#include "ScriptedServer.hpp"
#include "SmallDisk.hpp"
#include "StopWait.hpp"
#include "Support/HttpSession.hpp"
#include "Sync/ServerSync.hpp"
#include "TestHome.hpp"

using namespace amberloom;
using namespace amberloom::testing;
using namespace std::chrono_literals;
using Outcome = ServerSync::Outcome;

namespace {

constexpr const char* kHardwareID = "HW-ONE";

// The live session to the local account server, recording every request; scripted steps answer
// the next requests in its place, in call order, for what the server would not do. An empty step
// goes to the server.
class ScriptableSession final : public HttpSession {
 public:
  using Step = std::function<HttpResponse(std::stop_token)>;
  static Step answer(long status, std::string body = "{}") {
    return [status, body](std::stop_token) { return HttpResponse{status, body}; };
  }
  static HttpResponse offline(std::stop_token) { throw std::runtime_error("Couldn't connect"); }
  static HttpResponse stall(std::stop_token stop) {  // until the caller cancels
    waitUntilBrokenOff(stop);
    throw HttpTransferError::cancelled();
  }

  void script(std::vector<Step> steps) {
    std::lock_guard lock(mutex_);
    script_.assign(steps.begin(), steps.end());
  }
  // The requests so far with `method` (all of them for none).
  std::vector<HttpRequest> sent(const std::string& method = {}) {
    std::lock_guard lock(mutex_);
    std::vector<HttpRequest> matching;
    for (const auto& request : sent_)
      if (method.empty() || request.method == method) matching.push_back(request);
    return matching;
  }
  // The requests with `method` once there is one, or none after a minute.
  std::vector<HttpRequest> awaitSent(const std::string& method) {
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, std::chrono::minutes(1), [&] {
      return std::any_of(sent_.begin(), sent_.end(), [&](const auto& request) { return request.method == method; });
    });
    lock.unlock();
    return sent(method);
  }

  HttpResponse perform(const HttpRequest& request, std::stop_token stop) override {
    Step step;
    {
      std::lock_guard lock(mutex_);
      sent_.push_back(request);
      arrived_.notify_all();
      if (!script_.empty()) {
        step = std::move(script_.front());
        script_.pop_front();
      }
    }
    return step ? step(stop) : live_.perform(request, stop);
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<Step> script_;
  std::vector<HttpRequest> sent_;
  CurlHttpSession live_;
};

std::string header(const HttpRequest& request, const std::string& name) {
  for (const auto& [key, value] : request.headers)
    if (key == name) return value;
  return "<none>";
}

SyncDocument document(const std::string& deviceID, const std::string& value) {
  return SyncDocument{deviceID, "Mac " + deviceID, {{"com.example.setting", PreferenceValue::string(value)}}};
}

// One signed-in Mac against a fresh local account server.
struct Fixture {
  AccountServerProcess server{home() + "/server"};
  std::shared_ptr<ScriptableSession> http = std::make_shared<ScriptableSession>();
  AccountClient client{server.apiBase(), http};
  std::optional<AccountClient::Session> session = server.signIn(client, "one@example.com", kHardwareID, "Mac One");
  std::shared_ptr<MemoryUserDefaults> defaults = std::make_shared<MemoryUserDefaults>();
  std::string pendingPath = home() + "/Support/pending-sync.json";
  std::unique_ptr<ServerSync> owned =
      std::make_unique<ServerSync>(client, [this] { return session; }, defaults, kHardwareID, pendingPath);
  ServerSync& sync = *owned;

  std::int64_t storedRevision() const { return defaults->integerValue("sync.serverRevision").value_or(-1); }
  std::optional<std::string> pending() const {
    return fileExists(pendingPath) ? std::optional(readFile(pendingPath)) : std::nullopt;
  }
  std::optional<SyncDocument> onServer() {  // this Mac's document as the server holds it
    for (const auto& record : client.documents(session->token))
      if (record.deviceID == session->deviceID) return SyncDocument::fromData(record.payload);
    return std::nullopt;
  }
  std::size_t requestsSoFar() { return http->sent().size(); }
};

}  // namespace

TEST(ServerSync, UploadsAgainstTheStoredRevisionAndRefreshesItOnceAfterARefusal) {
  Fixture f;
  const auto first = f.sync.publish(document("one", "a")).get();
  ASSERT_EQ(first.outcomeCase(), Outcome::Case::published) << first.reason();
  EXPECT_EQ(f.storedRevision(), first.revision());

  // Another copy of this Mac's preferences remembers an older revision: refused, refreshed, sent.
  f.defaults->setInteger(first.revision() + 7, "sync.serverRevision");
  const auto second = f.sync.publish(document("one", "b")).get();
  ASSERT_EQ(second.outcomeCase(), Outcome::Case::published) << second.reason();
  EXPECT_GT(second.revision(), first.revision());
  EXPECT_EQ(f.onServer(), document("one", "b"));

  // Signed in to another account that holds no document of this Mac: the old revision is refused
  // (scripted: the local server takes any revision for a first upload), and the retry is a first
  // upload.
  f.session = f.server.signIn(f.client, "two@example.com", kHardwareID, "Mac One");
  f.http->script({ScriptableSession::answer(409, R"({"error":"revision_stale"})")});
  const auto third = f.sync.publish(document("one", "c")).get();
  ASSERT_EQ(third.outcomeCase(), Outcome::Case::published) << third.reason();
  EXPECT_EQ(f.onServer(), document("one", "c"));
  EXPECT_EQ(f.storedRevision(), third.revision());

  std::vector<std::string> ifMatch;
  for (const auto& put : f.http->sent("PUT")) {
    ifMatch.push_back(header(put, "If-Match"));
    EXPECT_EQ(header(put, "X-Device-Hardware-Id"), kHardwareID);
  }
  const auto revision = [](std::int64_t r) { return std::to_string(r); };
  EXPECT_EQ(ifMatch, (std::vector<std::string>{"0", revision(first.revision() + 7), revision(first.revision()),
                                               revision(second.revision()), "0"}));
  EXPECT_FALSE(f.pending());
}

TEST(ServerSync, EveryFailedPublishKeepsTheDocumentPendingWithItsSentence) {
  using S = ScriptableSession;
  enum class Session { signedIn, none, badToken };
  Fixture f;
  const struct {
    std::string value;
    Session session;
    std::vector<S::Step> steps;  // the answers to the publish's requests, in order
    std::string reason;
    std::size_t requests;
    bool refused = false;  // the session provider's session is reported refused
  } cases[] = {
      {"no session", Session::none, {}, "Sign-in required.", 0},
      {"offline", Session::signedIn, {S::offline}, "No internet connection.", 1},
      {"401", Session::badToken, {}, "Session invalid — please sign in again.", 1, true},
      // Refused in the middle of a publish, while the revision is read again.
      {"409, then 401", Session::signedIn, {S::answer(409), S::answer(401)}, "Session invalid — please sign in again.",
       2, true},
      {"429", Session::signedIn, {S::answer(429)}, "The server is busy right now.", 1},
      {"500", Session::signedIn, {S::answer(500, R"({"error":"internal"})")}, "Could not reach the server.", 1},
      {"409 twice", Session::signedIn, {S::answer(409), {}, S::answer(409)}, "Could not reach the server.", 3},
      {"409, no list", Session::signedIn, {S::answer(409), S::answer(500)}, "Could not read the server's version.", 2},
      {"409, bad list", Session::signedIn, {S::answer(409), S::answer(200, "[]")},
       "Could not read the server's version.", 2},
      // Bytes that no Mac would read back: not sent, and the earlier pending document stays.
      {"bad \xff\xfe bytes", Session::signedIn, {}, "This Mac's settings could not be prepared for upload.", 0},
  };
  const auto signedIn = f.session;
  std::mutex refusedMutex;
  std::vector<std::string> refused;  // the tokens reported refused
  f.sync.setSessionRefused([&](const AccountClient::Session& session) {
    std::lock_guard lock(refusedMutex);
    refused.push_back(session.token);
  });
  std::string lastKept;
  for (const auto& c : cases) {
    f.http->script(c.steps);
    f.session = c.session == Session::none       ? std::nullopt
                : c.session == Session::badToken ? std::optional(AccountClient::Session{"nope", signedIn->deviceID})
                                                 : signedIn;
    const auto before = f.requestsSoFar();
    const auto sent = document("one", c.value);
    // A document that could not be prepared is neither sent nor kept, and never reported as queued.
    const bool prepared = c.requests > 0 || c.session == Session::none;
    EXPECT_EQ(f.sync.publish(sent).get(), prepared ? Outcome::queued(c.reason) : Outcome::notSent(c.reason)) << c.value;
    EXPECT_EQ(f.requestsSoFar() - before, c.requests) << c.value;
    if (prepared) lastKept = sent.encoded();
    EXPECT_EQ(f.pending(), lastKept) << c.value << ": the pending file holds the latest document kept";
    std::lock_guard lock(refusedMutex);
    EXPECT_EQ(refused, c.refused ? std::vector<std::string>{f.session->token} : std::vector<std::string>{}) << c.value;
    refused.clear();
  }
  f.session.reset();
  EXPECT_EQ(f.sync.fetchOthers().get(), SyncService::ReadResult({}, {})) << "nothing to fetch without a session";
  f.session = AccountClient::Session{"refused", signedIn->deviceID};
  EXPECT_THROW(f.sync.fetchOthers().get(), AccountClient::Failure);
  EXPECT_EQ(refused, std::vector<std::string>{"refused"}) << "a fetch meets the refusal too";
  f.session = signedIn;

  // A later success sends only its own document and clears the pending one.
  f.http->script({});
  const auto before = f.requestsSoFar();
  EXPECT_EQ(f.sync.publish(document("one", "third")).get().outcomeCase(), Outcome::Case::published);
  EXPECT_EQ(f.requestsSoFar() - before, 1u);
  EXPECT_FALSE(f.pending());
  // An answer without a readable revision does not say the document was stored: it stays pending.
  const auto revision = f.storedRevision();
  f.http->script({S::answer(200, "{}")});
  EXPECT_EQ(f.sync.publish(document("one", "fourth")).get(), Outcome::queued("Could not reach the server."));
  EXPECT_EQ(f.storedRevision(), revision);
  EXPECT_EQ(f.pending(), document("one", "fourth").encoded());
}

// Application Support cannot take the pending file (here a file stands where its folder should):
// a document that is not sent is not kept either, and the outcome never says it waits.
TEST(ServerSync, ADocumentThatCannotBeKeptIsNeverReportedAsWaiting) {
  Fixture f;
  std::filesystem::remove_all(home() + "/Support");
  writeFile(home() + "/Support", "a file where the folder should be");
  using S = ScriptableSession;
  const auto signedIn = f.session;
  const struct {
    const char* what;
    bool withSession;
    std::vector<S::Step> steps;
    std::string reason;
  } cases[] = {
      {"no session", false, {}, "Sign-in required."},
      {"offline", true, {S::offline}, "No internet connection."},
      {"no revision record", true, {S::answer(200, "stored")}, "Could not reach the server."},
  };
  for (const auto& c : cases) {
    f.session = c.withSession ? signedIn : std::nullopt;
    f.http->script(c.steps);
    const auto outcome = f.sync.publish(document("one", c.what)).get();
    EXPECT_EQ(outcome.outcomeCase(), Outcome::Case::notSent) << c.what;
    EXPECT_TRUE(outcome.reason().starts_with(c.reason + " This Mac's settings could not be kept to be sent later "
                                                         "either, so they will not reach your other Macs: "))
        << outcome.reason();
  }
  // Sent at once, nothing needs keeping.
  f.session = signedIn;
  f.http->script({});
  EXPECT_EQ(f.sync.publish(document("one", "sent")).get().outcomeCase(), Outcome::Case::published);
  EXPECT_EQ(f.onServer(), document("one", "sent"));
}

TEST(ServerSync, PendingDocumentIsSentOnlyWhenItReadsBack) {
  Fixture f;
  const auto before = f.requestsSoFar();
  EXPECT_FALSE(f.sync.hasPendingDocument().get());
  EXPECT_EQ(f.sync.flushPending().get(), std::nullopt);

  const std::string good = document("one", "pending").encoded();
  std::string tampered = good;
  tampered.replace(tampered.find("pending"), 7, "Pending");
  for (const auto& bytes : {tampered, good.substr(0, good.size() / 2), std::string()}) {
    writeFile(f.pendingPath, bytes);
    EXPECT_EQ(f.sync.flushPending().get(), std::nullopt);
    EXPECT_TRUE(f.sync.hasPendingDocument().get());
    EXPECT_EQ(readFile(f.pendingPath), bytes) << "an unreadable pending file is left alone";
  }
  EXPECT_EQ(f.requestsSoFar(), before);

  writeFile(f.pendingPath, good);
  const auto flushed = f.sync.flushPending().get();
  ASSERT_TRUE(flushed);
  EXPECT_EQ(flushed->outcomeCase(), Outcome::Case::published);
  EXPECT_FALSE(f.sync.hasPendingDocument().get());
  EXPECT_EQ(f.onServer(), document("one", "pending"));
}

TEST(ServerSync, PublishesRunOneAtATimeInCallOrder) {
  Fixture f;
  // The first upload is slow to arrive; the second is called while it waits.
  f.http->script({[](std::stop_token) {
    std::this_thread::sleep_for(300ms);
    return HttpResponse{503, "{}"};
  }});
  auto older = f.sync.publish(document("one", "older"));
  auto flush = f.sync.flushPending();
  auto newer = f.sync.publish(document("one", "newer"));
  const auto olderOutcome = older.get();
  const auto newerOutcome = newer.get();
  EXPECT_EQ(olderOutcome, Outcome::queued("Could not reach the server."));
  ASSERT_TRUE(flush.get().has_value()) << "the older document was pending when the flush came";
  ASSERT_EQ(newerOutcome.outcomeCase(), Outcome::Case::published) << newerOutcome.reason();
  EXPECT_EQ(f.onServer(), document("one", "newer"));
  EXPECT_FALSE(f.pending()) << "the older document never lands over the newer one";
}

TEST(ServerSync, FetchesTheOtherMacsAndSkipsThisOne) {
  Fixture f;
  AccountClient::Session two = f.server.signIn(f.client, "one@example.com", "HW-TWO", "Mac Two");
  AccountClient::Session three = f.server.signIn(f.client, "one@example.com", "HW-THREE", "Mac Three");

  // Only this Mac's document on the server: nothing to show, its revision remembered.
  const auto mine = f.client.putDocument(document("one", "a").encoded(), 0, f.session->token, kHardwareID);
  f.defaults->setInteger(99, "sync.serverRevision");
  EXPECT_EQ(f.sync.fetchOthers().get(), SyncService::ReadResult({}, {}));
  EXPECT_EQ(f.storedRevision(), mine);

  f.client.putDocument(document("two", "b").encoded(), 0, two.token, "HW-TWO");
  f.client.putDocument(R"({"checksum":"0","deviceID":"three","intents":{},"schemaVersion":1})", 0, three.token,
                       "HW-THREE");
  const auto result = f.sync.fetchOthers().get();
  EXPECT_EQ(result.documents(), std::vector<SyncDocument>{document("two", "b")});
  EXPECT_EQ(result.unreadable(), std::vector<std::string>{"Mac Three"});
  ASSERT_EQ(result.sharedAt.size(), 1u);
  EXPECT_GT(result.sharedAt.count("two"), 0u);

  // A list that cannot be had is the caller's to handle.
  f.http->script({ScriptableSession::answer(429)});
  EXPECT_THROW(f.sync.fetchOthers().get(), AccountClient::Failure);
}

// This Mac signed in before, and its old entry still holds its old values; two other Macs were
// cloned from one disk and share a device id.
TEST(ServerSync, ThisMacsEarlierEntriesAreNeverAnotherMacAndMacsSharingADeviceIDStayApart) {
  Fixture f;
  const auto earlier = f.server.signIn(f.client, "one@example.com", kHardwareID, "Mac One");
  const auto studio = f.server.signIn(f.client, "one@example.com", "HW-TWIN", "Studio");
  const auto laptop = f.server.signIn(f.client, "one@example.com", "HW-TWIN", "Laptop");
  f.client.putDocument(document("one", "old").encoded(), 0, earlier.token, kHardwareID);
  const auto other = f.server.signIn(f.client, "one@example.com", "HW-OTHER", "Other");
  f.client.putDocument(document("twin", "studio").encoded(), 0, studio.token, "HW-TWIN");
  f.client.putDocument(document("twin", "laptop").encoded(), 0, laptop.token, "HW-TWIN");
  f.client.putDocument(document("other", "x").encoded(), 0, other.token, "HW-OTHER");

  ServerSync sync(f.client, [&] { return f.session; }, f.defaults, kHardwareID, f.pendingPath,
                  [&] { return std::vector<std::string>{earlier.deviceID}; });
  const auto result = sync.fetchOthers().get();
  EXPECT_EQ(result.documents(), (std::vector<SyncDocument>{document("twin", "studio"), document("twin", "laptop"),
                                                           document("other", "x")}));
  // A Mac with a device id of its own keeps it as its key.
  EXPECT_EQ(result.sources(), (std::vector<std::string>{studio.deviceID, laptop.deviceID, "other"}));
  EXPECT_EQ(result.sharedAt.size(), 3u);
}

TEST(ServerSync, ReleasingItCancelsTheUploadUnderWayAndKeepsTheDocument) {
  Fixture f;
  f.http->script({ScriptableSession::stall});
  auto stalled = f.sync.publish(document("one", "late"));
  ASSERT_EQ(f.http->awaitSent("PUT").size(), 1u) << "the upload is under way";
  f.owned.reset();
  ASSERT_EQ(stalled.wait_for(0s), std::future_status::ready);
  EXPECT_EQ(stalled.get(), Outcome::queued("No internet connection."));
  EXPECT_EQ(f.pending(), document("one", "late").encoded());
}

TEST(ServerSync, ASlowUploadKeepsItsDocumentOnDiskAndHoldsUpNoFetch) {
  Fixture f;
  f.http->script({ScriptableSession::stall});
  auto stalled = f.sync.publish(document("one", "in flight"));
  ASSERT_EQ(f.http->awaitSent("PUT").size(), 1u);
  // Cut off now (the login-time run at its limit, a quit), the next start would still send it.
  EXPECT_EQ(f.pending(), document("one", "in flight").encoded());

  auto others = f.sync.fetchOthers();
  auto waiting = f.sync.hasPendingDocument();
  ASSERT_EQ(others.wait_for(60s), std::future_status::ready) << "a fetch waited for the upload";
  EXPECT_EQ(others.get(), SyncService::ReadResult({}, {}));
  ASSERT_EQ(waiting.wait_for(60s), std::future_status::ready);
  EXPECT_TRUE(waiting.get());
  EXPECT_EQ(stalled.wait_for(0s), std::future_status::timeout);
}

TEST(ServerSync, AnUploadClearsThePendingFileOnlyWhileItHoldsWhatWasSent) {
  Fixture f;
  // A second process of the same user shares the pending file; it is signed out, so it queues.
  ServerSync other(f.client, [] { return std::optional<AccountClient::Session>(); }, f.defaults, kHardwareID,
                   f.pendingPath);
  std::promise<void> sent, answer;
  f.http->script({[&](std::stop_token) {
    sent.set_value();
    answer.get_future().wait();
    return HttpResponse{200, R"({"revision":1})"};
  }});
  auto older = f.sync.publish(document("one", "older"));
  sent.get_future().wait();
  EXPECT_EQ(other.publish(document("one", "newer")).get(), Outcome::queued("Sign-in required."));
  answer.set_value();
  EXPECT_EQ(older.get(), Outcome::published(1));
  EXPECT_EQ(f.pending(), document("one", "newer").encoded()) << "the newer document waits for its turn";
}

TEST(ServerSync, ADocumentTheServerRefusesAsTooLargeIsNeitherKeptNorSentAgain) {
  Fixture f;
  writeFile(f.pendingPath, document("one", "earlier").encoded());
  f.http->script({ScriptableSession::answer(413, R"({"error":"payload_too_large"})")});
  EXPECT_EQ(f.sync.publish(document("one", "huge")).get(),
            Outcome::notSent("This Mac's settings are too large to share."));
  EXPECT_FALSE(f.pending()) << "it replaced the earlier document and is not queued itself";
  const auto before = f.requestsSoFar();
  EXPECT_EQ(f.sync.flushPending().get(), std::nullopt);
  EXPECT_EQ(f.requestsSoFar(), before);
}

TEST(ServerSync, TheStoredSessionGoesOnlyToTheServerThatIssuedIt) {
  ScriptedServer server;
  const AccountClient client(server.url("/api/v1"), std::make_shared<CurlHttpSession>());
  const AccountStore store("tv.winterbrae.amberloom.session", "device-token", StoreUserDefaults::standard());
  const auto defaults = std::make_shared<MemoryUserDefaults>();
  ServerSync sync(client, nullptr, defaults, kHardwareID, home() + "/pending-sync.json");

  for (const std::string issuer : {"https://api.winterbrae.tv/api/v1", "http://127.0.0.1:9/api/v1"}) {
    store.save("token-of-another-server", "one@example.com", "D-1", issuer);
    EXPECT_EQ(sync.publish(document("one", "a")).get(), Outcome::queued("Sign-in required.")) << issuer;
    EXPECT_EQ(sync.fetchOthers().get(), SyncService::ReadResult({}, {})) << issuer;
  }
  EXPECT_TRUE(server.received().empty());

  store.save("token-of-this-server", "one@example.com", "D-1", server.url("/api/v1"));
  server.answer({200, R"({"revision":4,"documents":[]})"});
  EXPECT_EQ(sync.publish(document("one", "b")).get(), Outcome::published(4));
  ASSERT_EQ(server.received().size(), 1u);
  EXPECT_EQ(server.received()[0].header("Authorization"), "Bearer token-of-this-server");
}

namespace {

// Preferences that cannot keep the superseded document's mark (a home that is read-only too).
class ForgetfulDefaults final : public MemoryUserDefaults {
 public:
  void set(const std::optional<PreferenceValue>& value, const std::string& key) override {
    if (key == ServerSync::supersededKey) throw std::runtime_error("read-only preferences");
    MemoryUserDefaults::set(value, key);
  }
};

}  // namespace

// An older document waits in the pending file when its folder turns read-only or fills up: once the
// server has taken a newer one, the older one is never sent again (server held 64, then 32 again),
// neither by this process nor by the next start, and nothing reads as waiting. Whatever revision
// the server answers with changes none of that; once the folder can be written again the old file
// goes, and a document queued afterwards is sent as ever.
TEST(ServerSync, AnOlderPendingDocumentNeverReplacesANewerOneTheServerTook) {
  enum class Disk { readOnly, full };
  const struct {
    const char* what;
    Disk disk;
    bool preferencesKeep;  // the preferences can keep the mark for the next start
    std::optional<std::string> uploadAnswer;  // none: the server's own
  } cases[] = {
      {"read-only", Disk::readOnly, true, std::nullopt},
      {"read-only, preferences too", Disk::readOnly, false, std::nullopt},
      {"read-only, a server answering a revision from before", Disk::readOnly, true, R"({"revision":-7})"},
      {"full", Disk::full, true, std::nullopt},
  };
  using S = ScriptableSession;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    SmallDisk disk(home() + "/Support", 1 << 20);
    if (!disk.mounted()) GTEST_SKIP() << "no small disk can be mounted here";
    const std::shared_ptr<UserDefaults> defaults =
        c.preferencesKeep ? std::make_shared<MemoryUserDefaults>() : std::make_shared<ForgetfulDefaults>();
    const auto start = [&] {
      return std::make_unique<ServerSync>(f.client, [&] { return f.session; }, defaults, kHardwareID, f.pendingPath);
    };
    auto sync = start();
    const auto older = document("one", "32"), newer = document("one", "64");
    f.http->script({S::offline});
    ASSERT_EQ(sync->publish(older).get(), Outcome::queued("No internet connection."));
    if (c.disk == Disk::readOnly)
      disk.setReadOnly(true);
    else
      disk.fill();

    f.http->script(c.uploadAnswer ? std::vector<S::Step>{S::answer(200, *c.uploadAnswer)} : std::vector<S::Step>{});
    ASSERT_EQ(sync->publish(newer).get().outcomeCase(), Outcome::Case::published);
    EXPECT_EQ(f.pending().has_value(), c.disk == Disk::readOnly) << "a full disk still lets the old file go";
    const auto putsBefore = f.http->sent("PUT").size();
    EXPECT_FALSE(sync->hasPendingDocument().get());
    EXPECT_EQ(sync->flushPending().get(), std::nullopt);
    if (c.preferencesKeep) {
      auto next = start();  // the next start of the application, or the run at login
      EXPECT_FALSE(next->hasPendingDocument().get());
      EXPECT_EQ(next->flushPending().get(), std::nullopt);
    }
    EXPECT_EQ(f.http->sent("PUT").size(), putsBefore) << "the older document was sent again";
    if (!c.uploadAnswer) {
      EXPECT_EQ(f.onServer(), newer);
    }

    if (c.disk == Disk::readOnly)
      disk.setReadOnly(false);
    else
      disk.free();
    EXPECT_EQ(sync->flushPending().get(), std::nullopt);
    EXPECT_FALSE(f.pending()) << "writable again, the superseded file goes";
    EXPECT_FALSE(defaults->value(ServerSync::supersededKey));
    f.http->script({S::offline});
    ASSERT_EQ(sync->publish(older).get(), Outcome::queued("No internet connection."));
    EXPECT_TRUE(sync->hasPendingDocument().get()) << "the same values queued anew wait as ever";
    const auto sent = sync->flushPending().get();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->outcomeCase(), Outcome::Case::published) << sent->reason();
    EXPECT_EQ(f.onServer(), older);
  }
}
