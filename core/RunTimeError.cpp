/*
 * Gives each error code its French text and turns whatever exception is being handled into a
 * RunTimeError, so that a handler deals with one type carrying a number and a description. A
 * RunTimeError passes through as it is, while standard exceptions are sorted by type into a code,
 * whose text then comes from ErrorDescription.
 */
#include "RunTimeError.h"

#include <new>

namespace MdlGame {

std::string ErrorDescription(ErrorCode code)
{
    switch (code) {
    case ErrorCode::Overflow:
        return "Dépassement de capacité";
    case ErrorCode::OutOfMemory:
        return "Mémoire insuffisante";
    case ErrorCode::SubscriptOutOfRange:
        return "L'indice n'appartient pas à la sélection";
    case ErrorCode::TypeMismatch:
        return "Type incompatible";
    case ErrorCode::BadFileName:
        return "Nom ou numéro de fichier incorrect";
    case ErrorCode::FileNotFound:
        return "Fichier introuvable";
    case ErrorCode::DeviceIo:
        return "Erreur d'entrée/sortie de périphérique";
    case ErrorCode::DiskFull:
        return "Disque plein";
    case ErrorCode::InputPastEndOfFile:
        return "L'entrée dépasse la fin de fichier";
    case ErrorCode::PermissionDenied:
        return "Permission refusée";
    case ErrorCode::PathFileAccess:
        return "Erreur d'accès au chemin/fichier";
    case ErrorCode::PathNotFound:
        return "Chemin introuvable";
    case ErrorCode::InvalidPicture:
        return "Image incorrecte";
    }
    // Reached for a number outside the listed codes, which the enum's fixed 32-bit type can hold.
    return "Erreur définie par l'application ou par l'objet";
}

RunTimeError::RunTimeError(ErrorCode code)
    : RunTimeError(code, ErrorDescription(code))
{ }

RunTimeError::RunTimeError(ErrorCode code, const std::string &description)
    : std::runtime_error(description)
    , number_(std::int32_t(code))
    , description_(description)
{ }

RunTimeError CaughtRunTimeError()
{
    try {
        // Rethrows the exception in flight to sort it by type; with none being handled, this ends
        // the program through std::terminate.
        throw;
    } catch (const RunTimeError &error) {
        return error;
    } catch (const std::bad_alloc &) {
        return RunTimeError(ErrorCode::OutOfMemory);
    } catch (const std::invalid_argument &) {
        return RunTimeError(ErrorCode::Overflow);
    } catch (const std::out_of_range &) {
        // Number parsing such as std::stoi throws this for a value too large, and invalid_argument
        // for text without digits: both become error 6.
        return RunTimeError(ErrorCode::Overflow);
    } catch (...) {
        // Anything else, other std::runtime_error types included, becomes error 57 and loses its
        // own message.
        return RunTimeError(ErrorCode::DeviceIo);
    }
}

} // namespace MdlGame
