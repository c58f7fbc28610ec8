#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/sandbox/StoreFixture.h"

namespace tarnwell::sandbox::test {
namespace {

using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testing::StartsWith;

const std::string kAllEvents =
    "NewMailEvent CreatedEvent DeletedEvent ModifiedEvent MovedEvent "
    "CopiedEvent";
const std::string kDocumentEnd = "</s:Envelope>  \r\n";

std::string eventTypes(std::string names) {
  std::string text = "<t:EventTypes>";
  for (names += ' '; !names.empty(); names.erase(0, names.find(' ') + 1)) {
    text += "<t:EventType>" + names.substr(0, names.find(' ')) + "</t:EventType>";
  }
  return text + "</t:EventTypes>";
}

std::string subscribing(const std::string& folder, const std::string& events = kAllEvents) {
  return "<m:Subscribe><m:StreamingSubscriptionRequest><t:FolderIds>" + folder + "</t:FolderIds>" +
         eventTypes(events) + "</m:StreamingSubscriptionRequest></m:Subscribe>";
}

std::string streaming(const std::string& subscription, const std::string& minutes = "30") {
  return "<m:GetStreamingEvents><m:SubscriptionIds><t:SubscriptionId>" + subscription +
         "</t:SubscriptionId></m:SubscriptionIds><m:ConnectionTimeout>" + minutes +
         "</m:ConnectionTimeout></m:GetStreamingEvents>";
}

/// The documents of a stream that has ended, as elements of one.
Answer together(HttpReply reply) {
  std::string all = "<Stream>";
  for (std::size_t at = 0; at < reply.body.size();) {
    const std::size_t end = std::min(reply.body.find("  ", at), reply.body.size());
    std::string document = reply.body.substr(at, end - at);
    document.erase(0, document.find("?>") + 2);
    all += document;
    at = end + 2;
  }
  reply.body = all + "</Stream>";
  return Answer(reply);
}

/// A minute of the timeout takes a millisecond here, so streams end when they have said what there
/// is to say.
SandboxOptions hasty() {
  SandboxOptions options = standardOptions();
  options.streamMinute = std::chrono::milliseconds(1);
  return options;
}

class Streaming : public StoreTest {
 protected:
  Streaming() : StoreTest(hasty()) {}

  std::string subscribe(const std::string& folder, const std::string& events = kAllEvents) {
    return ask(subscribing(folder, events)).text("//SubscriptionId");
  }
  Answer eventsOf(const std::string& subscription) {
    return together(send(envelope(streaming(subscription, "1"))));
  }
  IdPair put(const std::string& folder) {
    return makeItem("<t:Message><t:Subject>a</t:Subject></t:Message>", folder);
  }
};

TEST_F(Streaming, AStreamBeginsWithItsStatusAndEndsWithIt) {
  const Answer answer = eventsOf(subscribe(distinguished("inbox")));
  EXPECT_THAT(answer.texts("//ConnectionStatus"), ElementsAre("OK", "Closed"));
  EXPECT_THAT(answer.texts("//ResponseCode"), ElementsAre("NoError", "NoError"));
  EXPECT_EQ(answer.attribute("//GetStreamingEventsResponseMessage", "ResponseClass"), "Success");
}

TEST_F(Streaming, DocumentsAreSeparatedByTwoBlanks) {
  const HttpReply reply = send(envelope(streaming(subscribe(distinguished("inbox")), "1")));
  EXPECT_EQ(reply.status, 200);
  EXPECT_THAT(reply.body, HasSubstr("</s:Envelope>  <?xml"));
  EXPECT_THAT(reply.body, EndsWith("</s:Envelope>  "));
  EXPECT_EQ(reply.headers.find("content-type")->second, "text/xml; charset=utf-8");
}

TEST_F(Streaming, ACreatedItemIsAnEvent) {
  const std::string subscription = subscribe(distinguished("inbox"));
  const IdPair item = put(distinguished("inbox"));
  const Answer answer = eventsOf(subscription);
  EXPECT_EQ(answer.text("//Notification/SubscriptionId"), subscription);
  EXPECT_EQ(answer.attribute("//CreatedEvent/ItemId", "Id"), item.id);
  EXPECT_EQ(answer.attribute("//CreatedEvent/ItemId", "ChangeKey"), item.changeKey);
  EXPECT_EQ(answer.attribute("//CreatedEvent/ParentFolderId", "Id"),
            getFolder(distinguished("inbox")).attribute("//FolderId", "Id"));
  EXPECT_THAT(answer.text("//CreatedEvent/TimeStamp"), EndsWith("Z"));
  EXPECT_EQ(answer.count("//NewMailEvent"), 0U);
  EXPECT_EQ(eventsOf(subscription).count("//CreatedEvent"), 0U) << "told once";
}

TEST_F(Streaming, ArrivingMailIsAnEventOfItsOwn) {
  const std::string subscription = subscribe(distinguished("inbox", "bob@example.com"));
  static_cast<void>(
      ask("<m:CreateItem MessageDisposition='SendOnly'><m:Items><t:Message><t:ToRecipients>"
          "<t:Mailbox><t:EmailAddress>bob@example.com</t:EmailAddress></t:Mailbox>"
          "</t:ToRecipients></t:Message></m:Items></m:CreateItem>"));
  const Answer answer = eventsOf(subscription);
  EXPECT_EQ(answer.count("//NewMailEvent"), 1U);
  EXPECT_EQ(answer.attribute("//NewMailEvent/ItemId", "Id"),
            answer.attribute("//CreatedEvent/ItemId", "Id"));
}

TEST_F(Streaming, ChangesMovesAndDeletionsAreEvents) {
  const IdPair item = put(distinguished("drafts"));
  const std::string subscription = subscribe(distinguished("drafts"));
  const Answer changed =
      ask("<m:UpdateItem ConflictResolution='AutoResolve' MessageDisposition='SaveOnly'>"
          "<m:ItemChanges><t:ItemChange>" +
          itemId(item) +
          "<t:Updates><t:SetItemField><t:FieldURI FieldURI='item:Subject'/><t:Message><t:Subject>b"
          "</t:Subject></t:Message></t:SetItemField></t:Updates></t:ItemChange></m:ItemChanges>"
          "</m:UpdateItem>");
  const IdPair moved =
      idAt(ask("<m:MoveItem><m:ToFolderId>" + distinguished("journal") +
               "</m:ToFolderId><m:ItemIds>" + itemId(item) + "</m:ItemIds></m:MoveItem>"),
           "//ItemId");
  const IdPair other = put(distinguished("drafts"));
  static_cast<void>(ask("<m:DeleteItem DeleteType='HardDelete'><m:ItemIds>" + itemId(other) +
                        "</m:ItemIds></m:DeleteItem>"));
  const Answer answer = eventsOf(subscription);
  EXPECT_EQ(answer.attribute("//ModifiedEvent/ItemId", "ChangeKey"),
            changed.attribute("//ItemId", "ChangeKey"));
  EXPECT_EQ(answer.attribute("//MovedEvent/ItemId", "Id"), moved.id);
  EXPECT_EQ(answer.attribute("//MovedEvent/OldItemId", "Id"), item.id);
  EXPECT_EQ(answer.attribute("//MovedEvent/ParentFolderId", "Id"),
            getFolder(distinguished("journal")).attribute("//FolderId", "Id"));
  EXPECT_EQ(answer.attribute("//MovedEvent/OldParentFolderId", "Id"),
            getFolder(distinguished("drafts")).attribute("//FolderId", "Id"));
  EXPECT_EQ(answer.attribute("//DeletedEvent/ItemId", "Id"), other.id);
}

TEST_F(Streaming, FoldersHaveEventsToo) {
  const std::string subscription = subscribe(distinguished("inbox"));
  const IdPair folder = makeFolder(distinguished("inbox"), "New");
  static_cast<void>(ask("<m:DeleteFolder DeleteType='HardDelete'><m:FolderIds>" + folderId(folder) +
                        "</m:FolderIds></m:DeleteFolder>"));
  const Answer answer = eventsOf(subscription);
  EXPECT_EQ(answer.attribute("//CreatedEvent/FolderId", "Id"), folder.id);
  EXPECT_EQ(answer.attribute("//DeletedEvent/FolderId", "Id"), folder.id);
}

TEST_F(Streaming, OtherFoldersAndOtherEventsAreNobodysBusiness) {
  const std::string folder = subscribe(distinguished("inbox"));
  const std::string kind = subscribe(distinguished("drafts"), "DeletedEvent");
  static_cast<void>(put(distinguished("drafts")));
  EXPECT_EQ(eventsOf(folder).count("//Notification"), 0U);
  EXPECT_EQ(eventsOf(kind).count("//Notification"), 0U);
}

TEST_F(Streaming, AllFoldersOfAMailboxCanBeWatched) {
  const std::string subscription =
      ask("<m:Subscribe><m:StreamingSubscriptionRequest SubscribeToAllFolders='true'>" +
          eventTypes("CreatedEvent") + "</m:StreamingSubscriptionRequest></m:Subscribe>")
          .text("//SubscriptionId");
  static_cast<void>(put(distinguished("notes")));
  static_cast<void>(put(distinguished("notes", "bob@example.com")));
  EXPECT_EQ(eventsOf(subscription).count("//CreatedEvent"), 1U);
}

TEST_F(Streaming, AnUnknownSubscriptionIsNamed) {
  const std::string subscription = subscribe(distinguished("inbox"));
  const auto unsubscribe = [&] {
    return code("<m:Unsubscribe><m:SubscriptionId>" + subscription +
                "</m:SubscriptionId></m:Unsubscribe>");
  };
  EXPECT_EQ(unsubscribe(), "NoError");
  const Answer answer = ask(streaming(subscription));
  EXPECT_EQ(answer.text("//ResponseCode"), "ErrorSubscriptionNotFound");
  EXPECT_EQ(answer.text("//ErrorSubscriptionIds/SubscriptionId"), subscription);
  EXPECT_EQ(unsubscribe(), "ErrorSubscriptionNotFound");
  EXPECT_EQ(code("<m:Unsubscribe><m:SubscriptionId>x</m:SubscriptionId></m:Unsubscribe>"),
            "ErrorInvalidSubscription");
}

TEST_F(Streaming, BadRequestsAreRefused) {
  const auto refused = [&](const std::string& request) {
    return Answer(send(envelope(request))).text("//faultcode");
  };
  EXPECT_EQ(refused("<m:Subscribe><m:PullSubscriptionRequest/></m:Subscribe>"),
            "a:ErrorInvalidSubscriptionRequest");
  EXPECT_EQ(refused("<m:Subscribe><m:StreamingSubscriptionRequest>" + eventTypes("CreatedEvent") +
                    "</m:StreamingSubscriptionRequest></m:Subscribe>"),
            "a:ErrorInvalidSubscriptionRequest");
  EXPECT_THAT(violation(subscribing(distinguished("inbox"), "BornEvent")),
              HasSubstr("NotificationEventTypeType"));
  EXPECT_THAT(violation(subscribing(distinguished("inbox")), "Exchange2010"),
              HasSubstr("'StreamingSubscriptionRequest'"));
  EXPECT_THAT(violation(streaming("x", "0")), HasSubstr("ConnectionTimeout"));
  EXPECT_THAT(violation(streaming("x", "31")), HasSubstr("ConnectionTimeout"));
  EXPECT_EQ(code(subscribing("<t:FolderId Id='x'/>")), "ErrorInvalidIdMalformed");
}

TEST_F(Streaming, AStreamCanBeCut) {
  const std::string subscription = subscribe(distinguished("inbox"));
  static_cast<void>(put(distinguished("inbox")));
  server.failNext(SandboxFault::stream(SandboxStreamTrouble::cut));
  const HttpReply reply = send(envelope(streaming(subscription, "1")));
  EXPECT_THAT(reply.problem, Not(IsEmpty()));
  EXPECT_THAT(reply.body, HasSubstr("<m:ConnectionStatus>OK</m:ConnectionStatus>"));
  EXPECT_THAT(reply.body, Not(EndsWith("</s:Envelope>  ")));
}

TEST_F(Streaming, AStreamCanBeGarbledAndGoesOn) {
  const std::string subscription = subscribe(distinguished("inbox"));
  static_cast<void>(put(distinguished("inbox")));
  server.failNext(SandboxFault::stream(SandboxStreamTrouble::garbled));
  const HttpReply reply = send(envelope(streaming(subscription, "1")));
  EXPECT_EQ(reply.problem, "");
  EXPECT_THAT(reply.body, HasSubstr("&oops;  <?xml"));
  EXPECT_THAT(reply.body, HasSubstr("<m:ConnectionStatus>Closed</m:ConnectionStatus>"));
}

TEST_F(Streaming, AStreamCanBeSlowAndLosesNothing) {
  const std::string subscription = subscribe(distinguished("inbox"));
  static_cast<void>(put(distinguished("inbox")));
  server.failNext(SandboxFault::stream(SandboxStreamTrouble::slow));
  EXPECT_EQ(eventsOf(subscription).count("//CreatedEvent"), 1U);
}

TEST_F(Streaming, TroubleWaitsForAStream) {
  server.failNext(SandboxFault::stream(SandboxStreamTrouble::cut));
  EXPECT_EQ(getFolder(distinguished("inbox")).text("//ResponseCode"), "NoError");
  EXPECT_THAT(send(envelope(streaming(subscribe(distinguished("inbox")), "1"))).problem,
              Not(IsEmpty()));
}

/// Streams that stay open, read on a connection beside the client's.
class LiveStreaming : public StoreTest {
 protected:
  explicit LiveStreaming(SandboxOptions options = standardOptions())
      : StoreTest(std::move(options)) {}

  OpenConnection open(const std::string& subscription) {
    const std::string body = envelope(streaming(subscription));
    return {server.port(),
            "POST /EWS/Exchange.asmx HTTP/1.1\r\nHost: localhost\r\n"
            "Authorization: Basic YWxpY2VAZXhhbXBsZS5jb206c2VjcmV0\r\n"
            "Content-Type: text/xml; charset=utf-8\r\nAccept-Encoding: gzip\r\nContent-Length: " +
                std::to_string(body.size()) + "\r\n\r\n" + body};
  }
  std::string subscribe(const std::string& folder) {
    return ask(subscribing(folder)).text("//SubscriptionId");
  }
};

TEST_F(LiveStreaming, EventsArriveWhileTheStreamIsOpen) {
  OpenConnection stream = open(subscribe(distinguished("inbox")));
  const std::string first = stream.readUntil(kDocumentEnd);
  EXPECT_THAT(first, StartsWith("HTTP/1.1 200 OK\r\n"));
  EXPECT_THAT(first, HasSubstr("OK</m:ConnectionStatus>"));
  for (int i = 0; i < 2; ++i) {
    const IdPair item =
        makeItem("<t:Message><t:Subject>a</t:Subject></t:Message>", distinguished("inbox"));
    const std::string next = stream.readUntil(kDocumentEnd);
    EXPECT_THAT(next, HasSubstr(item.id));
    EXPECT_THAT(next, HasSubstr("<m:Notifications>"));
  }
}

TEST_F(LiveStreaming, WhatAStreamCouldNotDeliverIsToldByTheNext) {
  const std::string subscription = subscribe(distinguished("inbox"));
  {
    OpenConnection left = open(subscription);
    static_cast<void>(left.readUntil(kDocumentEnd));
  }
  const IdPair item =
      makeItem("<t:Message><t:Subject>a</t:Subject></t:Message>", distinguished("inbox"));
  OpenConnection next = open(subscription);
  EXPECT_THAT(next.readUntil(item.id), HasSubstr("CreatedEvent"));
}

TEST_F(LiveStreaming, UnsubscribingClosesTheStream) {
  const std::string subscription = subscribe(distinguished("inbox"));
  OpenConnection stream = open(subscription);
  static_cast<void>(stream.readUntil(kDocumentEnd));
  EXPECT_EQ(code("<m:Unsubscribe><m:SubscriptionId>" + subscription +
                 "</m:SubscriptionId></m:Unsubscribe>"),
            "NoError");
  const std::string rest = stream.readToEnd();
  EXPECT_THAT(rest, HasSubstr("Closed</m:ConnectionStatus>"));
  EXPECT_THAT(rest, EndsWith("\r\n0\r\n\r\n"));
}

TEST_F(LiveStreaming, AStoppingServerClosesItsStreams) {
  OpenConnection stream = open(subscribe(distinguished("inbox")));
  static_cast<void>(stream.readUntil(kDocumentEnd));
  server.stop();
  EXPECT_THAT(stream.readToEnd(), Not(HasSubstr("Notifications")));
  ASSERT_TRUE(server.start());
  OpenConnection again = open(subscribe(distinguished("inbox")));
  EXPECT_THAT(again.readUntil(kDocumentEnd), HasSubstr("OK</m:ConnectionStatus>"));
}

SandboxOptions beating() {
  SandboxOptions options = standardOptions();
  options.streamHeartbeat = std::chrono::milliseconds(1);
  return options;
}

class Heartbeats : public LiveStreaming {
 protected:
  Heartbeats() : LiveStreaming(beating()) {}
};

TEST_F(Heartbeats, TheyComeUntilSomethingHappens) {
  OpenConnection stream = open(subscribe(distinguished("inbox")));
  for (int i = 0; i < 3; ++i) {
    EXPECT_THAT(stream.readUntil(kDocumentEnd), HasSubstr("OK</m:ConnectionStatus>"));
  }
  static_cast<void>(makeItem("<t:Message/>", distinguished("inbox")));
  EXPECT_THAT(stream.readUntil("CreatedEvent"), EndsWith("CreatedEvent"));
}

}  // namespace
}  // namespace tarnwell::sandbox::test
