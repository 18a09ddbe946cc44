// What the oracle does with a finished browser request: reads the response headers, decodes the
// body for the command's kind and emits the answer message, or the error, to the receiver.
#pragma once

#include "Oracle/IMessageEmitter.h"
#include "Oracle/IOracleCommand.h"

#include <string>

namespace VelkoraKrale
{
  class OracleAnswerProcessor
  {
  public:
    // Clears `target`, then reads "Name: value" lines separated by line feeds: both parts without
    // their surrounding blanks (the carriage returns go too), names in their own letter case, a
    // later line replacing an earlier one of the same name, lines without ":" skipped.
    static void ParseResponseHeaders(IOracleCommand::HttpHeaders& target, const std::string& text);

    // For an HTTP status from 200 to 299. Never raises a VelkoraException: a failure to decode
    // the answer is logged at INFO level and emitted as OracleCommandExceptionMessage.
    static void ProcessSuccess(IMessageEmitter& emitter, const std::weak_ptr<IObserver>& receiver,
                               const IOracleCommand& command, const std::string& answer,
                               const IOracleCommand::HttpHeaders& answerHeaders);

    // For any other status, a network error or a time-out (status 0): an
    // OracleCommandExceptionMessage of ErrorCode_NetworkProtocol that carries the status as its
    // HTTP status, without details.
    static void ProcessFailure(IMessageEmitter& emitter, const std::weak_ptr<IObserver>& receiver,
                               const IOracleCommand& command, unsigned short status);
  };
} // namespace VelkoraKrale
