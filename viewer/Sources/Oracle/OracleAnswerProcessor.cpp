// From a finished browser request to the answer message.
#include "Oracle/OracleAnswerProcessor.h"

#include "Oracle/OracleCommandExceptionMessage.h"
#include "Oracle/OracleFetchCommand.h"

#include "Core/VelkoraException.h"
#include "Logging/Logging.h"
#include "Toolbox/Toolbox.h"

namespace VelkoraKrale
{
  namespace
  {
    void EmitDecodedAnswer(IMessageEmitter& emitter, const std::weak_ptr<IObserver>& receiver,
                           const IOracleCommand& command, const std::string& answer,
                           const IOracleCommand::HttpHeaders& answerHeaders)
    {
      const OracleFetchCommand* fetch = dynamic_cast<const OracleFetchCommand*>(&command);
      if (fetch != nullptr)
      {
        fetch->EmitSuccess(emitter, receiver, answer, answerHeaders);
      }
      else if (command.GetKind() == IOracleCommand::Type_ParseDicomFile)
      {
        throw Velkora::VelkoraException(Velkora::ErrorCode_InternalError);
      }
      else
      {
        LOG(ERROR) << "Command type not implemented by the WebAssembly Oracle (in "
                      "SuccessCallback): "
                   << static_cast<int>(command.GetKind());
        throw Velkora::VelkoraException(Velkora::ErrorCode_NotImplemented);
      }
    }
  } // namespace

  void OracleAnswerProcessor::ParseResponseHeaders(IOracleCommand::HttpHeaders& target,
                                                   const std::string& text)
  {
    target.clear();
    size_t start = 0;
    while (start < text.size())
    {
      size_t end = text.find('\n', start);
      // The last line may lack its line feed; it then ends with the text.
      if (end == std::string::npos)
      {
        end = text.size();
      }
      const size_t colon = text.find(':', start);
      // One comparison covers two cases: no colon at all, as npos is the largest size_t, and a
      // colon that belongs to a later line.
      if (colon < end)
      {
        // The first colon splits the line, so a value may contain others. For "A: 1\r\n", colon is
        // 1 and end is 5: the value is the 3 characters " 1\r", stripped to "1".
        target[Velkora::Toolbox::StripSpaces(text.substr(start, colon - start))] =
            Velkora::Toolbox::StripSpaces(text.substr(colon + 1, end - colon - 1));
      }
      // Skips the line feed. After an unterminated last line, start becomes size + 1, which also
      // ends the loop.
      start = end + 1;
    }
  }

  void OracleAnswerProcessor::ProcessSuccess(IMessageEmitter& emitter,
                                             const std::weak_ptr<IObserver>& receiver,
                                             const IOracleCommand& command,
                                             const std::string& answer,
                                             const IOracleCommand::HttpHeaders& answerHeaders)
  {
    try
    {
      // The try block covers the delivery as well as the decoding: a VelkoraException that leaves
      // EmitMessage is answered with an error message too.
      EmitDecodedAnswer(emitter, receiver, command, answer, answerHeaders);
    }
    catch (const Velkora::VelkoraException& e)
    {
      LOG(INFO) << "Error while processing a fetch answer in the oracle: " << e.What();
      emitter.EmitMessage(receiver, OracleCommandExceptionMessage(command, e));
    }
  }

  void OracleAnswerProcessor::ProcessFailure(IMessageEmitter& emitter,
                                             const std::weak_ptr<IObserver>& receiver,
                                             const IOracleCommand& command, unsigned short status)
  {
    const Velkora::VelkoraException error(Velkora::ErrorCode_NetworkProtocol,
                                          static_cast<Velkora::HttpStatus>(status));
    emitter.EmitMessage(receiver, OracleCommandExceptionMessage(command, error));
  }
} // namespace VelkoraKrale
