/*
 * Exercises session components: activation, naming, locking, remote connections, and the callbacks
 * that supply passwords and logins. A session takes its settings while inactive, and activation
 * creates the engine session behind Handle() and passes them on; databases and datasets then find
 * their session by name, the empty name meaning the default one. DefaultSessionComponent,
 * SessionList and the installed dialogs are shared state, so a handler that refers to a test's
 * locals must not outlive them. Sessions made with new go into owned or to an owner component,
 * except where the test deletes them itself to watch the effects.
 */
#include <sys/stat.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>

#include "engine/sql/SessionTexts.h"
#include "engine/sql/TKORVELQuery.h"
#include "engine/sql/TKORVELTable.h"
#include "engine/sql/tests/LockedTableFixture.h"
#include "engine/sql/tests/SessionFixture.h"
#include "engine/storage/RemoteRequestCodes.h"
#include "engine/storage/TDataSession.h"
#include "engine/storage/tests/RemoteTestServer.h"
#include "platform/text/Gbk.h"

namespace korvel::test {
namespace {

using TKORVELSessionTest = SessionTest;

TEST_F(TKORVELSessionTest, DefaultSessionWorksWithoutAnySessionComponent) {
  ASSERT_NE(DefaultSessionComponent, nullptr);
  EXPECT_EQ(DefaultSessionComponent->SessionName(), "Default");
  // The lookup takes the empty name as the default session and ignores letter case.
  EXPECT_EQ(SessionList->FindSession(""), DefaultSessionComponent);
  EXPECT_EQ(SessionList->FindSession("dEFAULT"), DefaultSessionComponent);
  EXPECT_FALSE(DefaultSessionComponent->Active());
  DefaultSessionComponent->AddPassword("Secret");  // activates and starts the engine
  EXPECT_TRUE(DefaultSessionComponent->Active());
  EXPECT_TRUE(EngineInitialized());
  // The password was given to the component, but it is looked up in the engine session, so
  // activation and the handing on both have to work.
  EXPECT_TRUE(DefaultSession()->HasPassword("Secret"));
}

TEST_F(TKORVELSessionTest, EndOfTheUnitFinishesTheEngine) {
  // Activation starts the engine first, so that the false EngineInitialized() below is the work of
  // FinalizeKORVELTb and not of an engine that never ran.
  DefaultSessionComponent->SetActive(true);
  FinalizeKORVELTb();
  EXPECT_FALSE(EngineInitialized());
  EXPECT_EQ(SessionList, nullptr);
  InitializeKORVELTb();  // the fixture's end finds it started
}

TEST_F(TKORVELSessionTest, ProgressStepsAboveHundredAreIgnored) {
  TKORVELSession& session = *DefaultSessionComponent;
  // 101 is dropped, not cut down to 100: the property keeps the 20 it had. 100 itself is still
  // accepted.
  session.SetProgressSteps(101);
  EXPECT_EQ(session.ProgressSteps(), 20);
  session.SetProgressSteps(100);
  EXPECT_EQ(session.ProgressSteps(), 100);
  session.SetActive(true);
  session.SetProgressSteps(101);
  // The limit also holds while active: the engine session keeps the 100 it got at activation and
  // does not see the 101.
  EXPECT_EQ(session.Handle()->ProgressSteps(), 100);
}

TEST_F(TKORVELSessionTest, SettingsReachTheEngineSessionAtActivationAndWhileActive) {
  TKORVELSession& session = *DefaultSessionComponent;
  session.SetPrivateDir(folder.Win(""));
  session.SetStrictChangeDetection(true);
  session.SetForceBufferFlush(true);
  session.SetLockRetryCount(3);
  session.SetLockWaitTime(250);
  session.SetLockProtocol(lpOptimistic);
  session.SetProgressSteps(10);
  session.SetActive(true);
  // The engine session comes with activation, so the reference can only be taken now. It is kept
  // to check that the later setters change this same object.
  TDataSession& engine = *session.Handle();
  EXPECT_TRUE(engine.StrictChangeDetection());
  EXPECT_TRUE(engine.ForceBufferFlush());
  EXPECT_EQ(engine.LockRetryCount(), 3);
  EXPECT_EQ(engine.LockWaitTime(), 250);
  // The lock protocol arrives as a number here, lpOptimistic as 1.
  EXPECT_EQ(engine.LockProtocol(), 1);
  EXPECT_EQ(engine.ProgressSteps(), 10);
  // None of the setters above touches this value; an activated session is expected to have it at
  // 32768.
  EXPECT_EQ(engine.BlobBufferBytes, 32768);

  // While active, a setter writes through to the engine session at once, with no need to
  // deactivate and activate again.
  session.SetLockRetryCount(7);
  session.SetForceBufferFlush(false);
  EXPECT_EQ(engine.LockRetryCount(), 7);
  EXPECT_FALSE(engine.ForceBufferFlush());
}

TEST_F(TKORVELSessionTest, OtherSessionActivatesDefaultFirstAndHasItsOwnEngineSession) {
  auto* session = new TKORVELSession(nullptr);
  owned.emplace_back(session);
  session->SetSessionName("Second");
  // Nothing in this test activates the default session; activating "Second" has to do that by
  // itself.
  session->SetActive(true);
  EXPECT_TRUE(DefaultSessionComponent->Active());
  EXPECT_NE(session->Handle(), DefaultSessionComponent->Handle());
  session->SetActive(false);
  // While "Second" was active it had an engine session of its own. Once it is inactive,
  // DefaultSession() must give the default component's handle.
  EXPECT_EQ(DefaultSession(), DefaultSessionComponent->Handle());  // current again
}

TEST_F(TKORVELSessionTest, SessionNameRefusals) {
  auto* first = new TKORVELSession(nullptr);
  owned.emplace_back(first);
  first->SetSessionName("Reports");
  auto* second = new TKORVELSession(nullptr);
  owned.emplace_back(second);

  // "REPORTS" clashes with "Reports" because names are compared without regard to case. The
  // message quotes the name as it was asked for, not as it is registered.
  EXPECT_EQ(RaisedMessage([&] { second->SetSessionName("REPORTS"); }),
            Formatted(sesstext::kSessionNameExists, "REPORTS"));
  // The refused name was not taken over, so the second session still has none and cannot be
  // activated.
  EXPECT_EQ(RaisedMessage([&] { second->SetActive(true); }), sesstext::kSessionNameMissing);
  EXPECT_FALSE(second->Active());
  EXPECT_EQ(RaisedMessage([&] { SessionList->GetSession("Nowhere"); }),
            Formatted(sesstext::kSessionNameInvalid, "Nowhere"));

  first->SetActive(true);
  // Name, type and port are fixed while the session is active; each setter raises instead of
  // reconnecting or putting the change off.
  EXPECT_EQ(RaisedMessage([&] { first->SetSessionName("Other"); }), sesstext::kSessionActive);
  EXPECT_EQ(RaisedMessage([&] { first->SetSessionType(stRemote); }), sesstext::kSessionActive);
  EXPECT_EQ(RaisedMessage([&] { first->SetRemotePort(1); }), sesstext::kSessionActive);
}

TEST_F(TKORVELSessionTest, AutoSessionRules) {
  platform::TComponent* form = new platform::TComponent(nullptr);
  owned.emplace_back(form);
  auto* session = new TKORVELSession(form);
  session->SetName("Session");
  session->SetAutoSessionName(true);
  // An automatic name is the component's name, an underscore and a number. While it is in force,
  // SetSessionName is refused.
  EXPECT_EQ(session->SessionName(), "Session_1");
  EXPECT_EQ(RaisedMessage([&] { session->SetSessionName("Mine"); }), sesstext::kAutoSessionActive);
  // The component's rename renames the session.
  session->SetName("Main");
  // Only the part before the underscore follows the component's name; the session keeps its number
  // 1.
  EXPECT_EQ(session->SessionName(), "Main_1");

  // The constructor itself raises, so the new expression yields no object and releases the memory.
  // The form must not keep the half-built component in its list, hence the count of 1 below.
  EXPECT_EQ(RaisedMessage([&] { new TKORVELSession(form); }), sesstext::kAutoSessionExists);
  EXPECT_EQ(form->ComponentCount(), 1);

  platform::TComponent* otherForm = new platform::TComponent(nullptr);
  owned.emplace_back(otherForm);
  // Two sessions without automatic names may share an owner. The rule works from the other side
  // too: neither can turn automatic naming on while the other is there.
  new TKORVELSession(otherForm);
  auto* latecomer = new TKORVELSession(otherForm);
  EXPECT_EQ(RaisedMessage([&] { latecomer->SetAutoSessionName(true); }), sesstext::kAutoSessionOnlyActive);
}

TEST_F(TKORVELSessionTest, AutoSessionNumbersAreReused) {
  auto* first = new TKORVELSession(nullptr);
  owned.emplace_back(first);
  first->SetName("S");
  first->SetAutoSessionName(true);
  auto* second = new TKORVELSession(nullptr);
  owned.emplace_back(second);
  second->SetName("T");
  second->SetAutoSessionName(true);
  // The number is shared by all automatic sessions and not counted per component name, so the
  // second one becomes T_2 and not T_1.
  EXPECT_EQ(first->SessionName(), "S_1");
  EXPECT_EQ(second->SessionName(), "T_2");

  first->SetAutoSessionName(false);
  EXPECT_EQ(first->SessionName(), "S_1");  // the name stays
  first->SetSessionName("Renamed");
  auto* third = new TKORVELSession(nullptr);
  owned.emplace_back(third);
  third->SetName("U");
  third->SetAutoSessionName(true);
  // No session is called S_1 any more, so 1 is handed out again although T_2 still exists. The
  // numbering fills the lowest gap and does not go on to 3.
  EXPECT_EQ(third->SessionName(), "U_1");
}

TEST_F(TKORVELSessionTest, AutoSessionNamePassesToTheDatabasesOfItsOwner) {
  platform::TComponent* form = new platform::TComponent(nullptr);
  owned.emplace_back(form);
  auto* session = new TKORVELSession(form);
  auto* database = new TKORVELDatabase(form);
  session->SetName("Work");
  session->SetAutoSessionName(true);
  // The database was made before the session named itself, so turning automatic naming on has to
  // reach components that already stand on the same owner.
  EXPECT_EQ(database->SessionName(), "Work_1");
  EXPECT_EQ(database->Session(), session);
}

// Datasets and databases made on the owner of an auto-session after it take its name
// (a database the session itself); those of another owner, or of the owner of a
// session that does not name itself, keep the default. A rename of the component
// passes the new name to all of them.
TEST_F(TKORVELSessionTest, ComponentsMadeAfterTheAutoSessionTakeItsName) {
  platform::TComponent* form = new platform::TComponent(nullptr);
  owned.emplace_back(form);
  auto* session = new TKORVELSession(form);
  session->SetName("Work");
  session->SetAutoSessionName(true);
  // The count is taken before the new database exists; finding it unchanged afterwards shows that
  // the database is registered with its own session and not with the default one as well.
  const int defaultDatabases = DefaultSessionComponent->DatabaseCount();
  auto* database = new TKORVELDatabase(form);
  auto* table = new TKORVELTable(form);
  auto* query = new TKORVELQuery(form);
  EXPECT_EQ(database->SessionName(), "Work_1");
  EXPECT_EQ(database->Session(), session);
  EXPECT_EQ(session->DatabaseCount(), 1);
  EXPECT_EQ(DefaultSessionComponent->DatabaseCount(), defaultDatabases);
  EXPECT_EQ(table->SessionName(), "Work_1");
  EXPECT_EQ(query->SessionName(), "Work_1");

  platform::TComponent* otherForm = new platform::TComponent(nullptr);
  owned.emplace_back(otherForm);
  auto* elsewhere = new TKORVELTable(otherForm);
  // The empty name stands for the default session, as no session on this form names itself.
  EXPECT_EQ(elsewhere->SessionName(), "");
  auto* plain = new TKORVELSession(otherForm);
  plain->SetSessionName("Plain");
  auto* afterPlain = new TKORVELTable(otherForm);
  auto* databaseAfterPlain = new TKORVELDatabase(otherForm);
  // "Plain" was named by hand, so sharing its owner is not enough: the table keeps the empty name
  // and the database stays with the default session.
  EXPECT_EQ(afterPlain->SessionName(), "");
  EXPECT_EQ(databaseAfterPlain->Session(), DefaultSessionComponent);

  session->SetName("Main");
  EXPECT_EQ(database->SessionName(), "Main_1");
  EXPECT_EQ(table->SessionName(), "Main_1");
  EXPECT_EQ(query->SessionName(), "Main_1");
}

TEST_F(TKORVELSessionTest, ComponentLockNestsPerSession) {
  TKORVELSession& session = *DefaultSessionComponent;
  session.EnterLock();  // activates the inactive session
  EXPECT_TRUE(session.Active());
  session.EnterLock();
  session.LeaveLock();
  // The probe has to run on another thread, since the holder could not tell its own nested hold
  // from a free lock. It releases the lock at once if it got it, and join makes the result final
  // before it is read.
  auto heldElsewhere = [] {
    std::atomic<bool> taken{false};
    std::thread([&] {
      taken = SessionList->ComponentLock().try_lock();
      if (taken) SessionList->ComponentLock().unlock();
    }).join();
    return !taken;
  };
  // Two enters and one leave keep the lock held (2 - 1 = 1); only the second leave brings the
  // count to 0 and lets other threads in.
  EXPECT_TRUE(heldElsewhere());
  session.LeaveLock();
  EXPECT_FALSE(heldElsewhere());
}

TEST_F(TKORVELSessionTest, RemoteSessionWithoutServerStaysInactive) {
  auto* session = new TKORVELSession(nullptr);
  owned.emplace_back(session);
  session->SetSessionName("Far");
  session->SetSessionType(stRemote);
  session->SetRemotePort(RemoteTestServer::StoppedPort());
  // Activation includes connecting, so a failed connection raises 11280 and must leave the session
  // inactive, not half active.
  EXPECT_EQ(RaisedCode([&] { session->SetActive(true); }), 11280);
  EXPECT_FALSE(session->Active());
}

TEST_F(TKORVELSessionTest, RemoteSessionConnectsLogsInAndOpensItsDatabases) {
  ::mkdir(folder.Linux("Sales").c_str(), 0755);
  // The server's data folder is the test folder, so the "Sales" directory made just before is what
  // RemoteDatabase "Sales" names below.
  auto server = std::make_unique<RemoteTestServer>(ServerOptions{.dataFolder = folder.Path()});
  // This session stays out of owned because the test deletes it itself; listing it there as well
  // would free it twice.
  auto* session = new TKORVELSession(nullptr);
  session->SetSessionName("Far");
  session->SetSessionType(stRemote);
  session->SetRemoteType(rtInternet);
  session->SetRemotePort(server->Port());
  session->SetRemoteTrace(true);
  std::vector<std::string> lines;
  // The handler writes into a local that is declared before the session is deleted and read after
  // it, so lines traced during the delete are collected too.
  session->OnRemoteTrace = [&lines](TKORVELSession&, const std::string& line) { lines.push_back(line); };
  int asked = 0;
  // The handler leaves its last argument alone. It comes in as true, so the login goes ahead with
  // the name and password filled in here.
  session->OnRemoteLogin = [&asked](TKORVELSession&, std::string& user, std::string& password, bool&) {
    ++asked;
    user = "admin";
    password = "secret";
  };
  session->SetActive(true);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(session->Handle()->LoggedIn());
  EXPECT_FALSE(session->Handle()->LANTransport());
  EXPECT_EQ(server->CountRun(REQUEST_SESSIONPARAMS), 1);

  // The session owns this database, so deleting the session deletes it too, and no separate delete
  // may follow.
  auto* database = new TKORVELDatabase(session);
  database->SetDatabaseName("Remote");
  database->SetRemoteDatabase("Sales");
  database->Open();
  EXPECT_NE(database->Handle()->ServerHandle(), 0u);
  EXPECT_EQ(server->CountRun(REQUEST_OPENDATADIR), 1);

  delete session;  // closes the database at the server, logs out
  EXPECT_EQ(server->CountRun(REQUEST_CLOSEDATADIR), 1);
  // The logout is waited for and not counted at once, so the check does not rely on the server
  // having handled it by the time the delete returns.
  EXPECT_TRUE(server->WaitRun(REQUEST_LOGOUT, 1));
  for (const std::string& line : lines) EXPECT_EQ(line.find("secret"), std::string::npos) << line;
  // The search for the password would also pass on an empty trace; asking for at least eight lines
  // makes sure that something was traced.
  EXPECT_GE(lines.size(), 8u);
}

TEST_F(TKORVELSessionTest, DatabasesFallBackToDefaultWhenTheirSessionIsFreed) {
  auto* session = new TKORVELSession(nullptr);
  session->SetSessionName("Work");
  auto* ownedBySession = new TKORVELDatabase(session);
  EXPECT_EQ(ownedBySession->Session(), session);
  EXPECT_EQ(ownedBySession->SessionName(), "Work");
  TKORVELDatabase& elsewhere = NewDatabase("Reports", folder.Win(""));
  elsewhere.SetSessionName("Work");
  // Opening the database activates the session it names, which the test never does directly.
  elsewhere.Open();
  EXPECT_TRUE(session->Active());

  // Two databases go different ways here: the one the session owns is destroyed with it, while the
  // other, which only names it, is closed and moved to the default session.
  delete session;  // frees the database it owns
  EXPECT_FALSE(elsewhere.Connected());
  EXPECT_EQ(elsewhere.Session(), DefaultSessionComponent);
  EXPECT_EQ(elsewhere.SessionName(), "");
  // Only the moved database may be counted; an entry for the destroyed one would make this 2 and
  // leave a dangling pointer in the list.
  EXPECT_EQ(DefaultSessionComponent->DatabaseCount(), 1);
  elsewhere.Open();  // the empty name resolves to the default session
  EXPECT_TRUE(elsewhere.Connected());
}

TEST_F(TKORVELSessionTest, RemoteSessionWithoutServerGivesNoTemporaryDatabase) {
  auto* session = new TKORVELSession(nullptr);
  owned.emplace_back(session);
  session->SetSessionName("Far");
  session->SetSessionType(stRemote);
  session->SetRemotePort(RemoteTestServer::StoppedPort());
  // OpenDatabase has to connect the session first. When that fails, no temporary database may stay
  // behind in the session's list.
  EXPECT_EQ(RaisedCode([&] { session->OpenDatabase("Reports", nullptr); }), 11280);
  EXPECT_EQ(session->DatabaseCount(), 0);
  EXPECT_FALSE(session->Active());
}

// --- Table passwords ------------------------------------------------------------------------

using SessionPasswordTest = LockedTableTest;

TEST_F(SessionPasswordTest, HandlerThatLeavesContinueAloneOpensNothing) {
  int asked = 0;
  DefaultSessionComponent->OnPassword = [&](TKORVELSession& sender, bool&) {
    ++asked;
    sender.AddPassword("Secret");
  };
  // The right password was added, yet the open fails with 10498, because the handler did not set
  // its flag. The count of 1 shows that it is not asked a second time.
  EXPECT_EQ(OpenLocked(), 10498);
  EXPECT_EQ(asked, 1);
}

TEST_F(SessionPasswordTest, HandlerThatAddsThePasswordOpensTheTable) {
  DefaultSessionComponent->OnPassword = [](TKORVELSession& sender, bool& continueOpen) {
    sender.AddPassword("Secret");
    // Both steps are needed: the password lets the engine read the table, and the flag tells it to
    // try again.
    continueOpen = true;
  };
  EXPECT_EQ(OpenLocked(), 0);
}

TEST_F(SessionPasswordTest, WithoutHandlerTheInstalledDialogAnswers) {
  EXPECT_EQ(OpenLocked(), 10498);  // no dialog installed: False
  int shown = 0;
  TKORVELSession::InstallPasswordDialog([&](TKORVELSession& session) {
    ++shown;
    session.AddPassword("Secret");
    // The dialog has no flag argument; its return value says whether to go on, and the password is
    // added to the session just as a handler would add it.
    return true;
  });
  EXPECT_EQ(OpenLocked(), 0);
  EXPECT_EQ(shown, 1);
}

// --- Remote login -----------------------------------------------------------------------------

struct LoginCase {
  const char* what;
  bool withEvent;         // OnRemoteLogin assigned
  bool eventContinues;    // what the event leaves in Continue (preset True)
  bool withDialog;        // a login prompt installed
  // Read only when withDialog is set. "event clears Continue" sets it to true and still expects
  // false, which shows that the prompt is not asked after the event has declined.
  bool dialogAnswer;
  bool expected;
  const char* expectedUser;  // what goes back to the engine
};

// The event answers when assigned, else the installed prompt, else nobody: False.
// Whatever the answerer typed goes back, also when it gives up.
TEST_F(TKORVELSessionTest, RemoteLoginAsksTheEventElseThePrompt) {
  const LoginCase cases[] = {
      {"nobody", false, false, false, false, false, "given"},
      {"event keeps Continue", true, true, false, false, true, "event"},
      {"event clears Continue", true, false, true, true, false, "event"},
      {"prompt OK", false, false, true, true, true, "prompt"},
      {"prompt Cancel", false, false, true, false, false, "prompt"},
  };
  TKORVELSession& session = *DefaultSessionComponent;
  for (const LoginCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The handler and the prompt outlast a round, so both are cleared before each case; otherwise
    // "nobody" or a prompt case could be answered by what an earlier round left.
    session.OnRemoteLogin = nullptr;
    if (c.withEvent) {
      session.OnRemoteLogin = [&c](TKORVELSession&, std::string& user, std::string& password, bool& continueLogin) {
        EXPECT_TRUE(continueLogin);
        EXPECT_EQ(user, "given");
        user = "event";
        password = "pw";
        continueLogin = c.eventContinues;
      };
    }
    TKORVELSession::InstallLoginDialog(nullptr);
    if (c.withDialog) {
      TKORVELSession::InstallLoginDialog([&c](std::string& user, std::string& password) {
        user = "prompt";
        password = "pw";
        return c.dialogAnswer;
      });
    }
    std::string user = "given";
    std::string password = "old";
    // The session goes in as the callback's context. The two limits of 255 are far above the
    // lengths used here, so nothing is cut in this test.
    EXPECT_EQ(TKORVELSession::RemoteLoginCallback(&session, user, 255, 255, password), c.expected);
    // With "prompt Cancel" the result is false and the user is still "prompt"; "given" survives
    // only when nobody was asked.
    EXPECT_EQ(user, c.expectedUser);
  }
  // The handlers refer to elements of the local cases array, so they must be removed before the
  // test returns.
  session.OnRemoteLogin = nullptr;
  TKORVELSession::InstallLoginDialog(nullptr);
}

// The texts go back cut to the engine's limits, never through the middle of a GBK
// character; also when the answerer raised.
TEST_F(TKORVELSessionTest, RemoteLoginTextsAreCutToWholeCharacters) {
  // Being static, the text can be used by the handlers below without a capture.
  static const std::string typed = platform::Gbk("ab表c");  // 61 62 B1 ED 63
  TKORVELSession& session = *DefaultSessionComponent;
  session.OnRemoteLogin = [](TKORVELSession&, std::string& user, std::string& password, bool&) {
    user = typed;
    password = typed;
  };
  std::string user;
  std::string password;
  // The text has 5 bytes. A limit of 3 would end after B1, half a character, so the user is cut to
  // the 2 bytes "ab"; a limit of 4 ends after ED and keeps the whole character.
  EXPECT_TRUE(TKORVELSession::RemoteLoginCallback(&session, user, 3, 4, password));
  EXPECT_EQ(user, "ab");
  EXPECT_EQ(password, typed.substr(0, 4));

  session.OnRemoteLogin = [](TKORVELSession&, std::string& user, std::string&, bool&) {
    user = typed;
    throw std::runtime_error("refused");
  };
  // Cleared so that the old "ab" cannot be mistaken for a result: what is found after the
  // exception was written back by this call. The limit of 5 lets the full text through.
  user.clear();
  EXPECT_THROW(TKORVELSession::RemoteLoginCallback(&session, user, 5, 5, password), std::runtime_error);
  EXPECT_EQ(user, typed);
  session.OnRemoteLogin = nullptr;
}

}  // namespace
}  // namespace korvel::test
