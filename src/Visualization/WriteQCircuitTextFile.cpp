/*
 * Sends every drawing to one output file, which the first getInstance call opens truncated. Each
 * write after the first is preceded by an end marker numbered for the previous drawing, and the
 * stream is flushed after each picture.
 */
#include "Visualization/WriteQCircuitTextFile.h"

#include "Utils/ErrorReport.h"

namespace Zorvex3 {

WriteQCircuitTextFile& WriteQCircuitTextFile::getInstance(const std::string& file_name)
{
    // A function-local static is built only once, so file names passed on later calls are ignored.
    static WriteQCircuitTextFile writer(file_name);
    return writer;
}

WriteQCircuitTextFile::WriteQCircuitTextFile(const std::string& file_name)
    : m_out(file_name, std::ios::out | std::ios::trunc | std::ios::binary), m_file_name(file_name)
{
}

void WriteQCircuitTextFile::write(const std::string& picture)
{
    if (!m_out.is_open()) {
        // Readers of the log know the drawing by its unit's name.
        write_error_report("DrawText", __LINE__, __func__, "Can NOT open the output file: " + m_file_name);
        return;
    }
    if (m_count > 0)
        m_out << "\n\n\n//-----------------------  QCircuit_" << (m_count - 1) << " END -----------------------\n\n\n";
    m_out << picture << "\n";
    m_out.flush();
    ++m_count;
}

} // namespace Zorvex3
