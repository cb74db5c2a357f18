#include "CVltHub6Mgr.h"

#include <algorithm>
#include <cwchar>
#include <iterator>
#include <mutex>
#include <new>
#include <optional>
#include <utility>

#include <QWidget>

#include "AdcRateRule.h"
#include "CComBSTR.h"
#include "CComVariant.h"
#include "CDeviceManagerTQ8.h"
#include "CMainDoc.h"
#include "ComCreate.h"
#include "ErrorBox.h"
#include "MessageBox.h"
#include "RecordingBoards.h"
#include "SafeArray.h"
#include "TextConv.h"

namespace {

constexpr wchar_t kNotInstalled[] = L"HUB3300-6 software is not installed";
constexpr wchar_t kFrameCaption[] = L"HUB3300-6";

// The answers remembered for the process.
struct SoftwareState {
    std::mutex mutex;
    std::optional<bool> installed;
    std::optional<uint32_t> localCount;
};

SoftwareState& State()
{
    static SoftwareState state;
    return state;
}

// 0 when the board can run on the unit's clock at rate with that source and
// those dividers; else the library's code for a rate below or above what it
// takes. Only the external clock input carries the unit's rate: on its own
// clock, or on a master's, the board does not run at it.
int32_t RateRefusal(TQ8_HANDLE board, double rate, int32_t source, int32_t divider1, int32_t divider2)
{
    if (source != TQ8_CLOCK_EXTERNAL)
        return 0;
    const double adcRate = tq8::AdcRateMHz(source, 0.0, rate, divider1, divider2);
    return tq8::AdcRateRefusal(adcRate, GetAdcInterleaveEnableTQ8(board, 1) > 0);
}

// The clock the unit at rate gives the board's ADC through its external
// clock input and its dividers.
double UnitAdcRate(TQ8_HANDLE board, double rate)
{
    return tq8::AdcRateMHz(TQ8_CLOCK_EXTERNAL, 0.0, rate, GetExtClockDivider1TQ8(board, 1),
                           GetExtClockDivider2TQ8(board, 1));
}

// Tells the library the unit's rate as the board's external clock rate,
// through its document as every external rate is given. A board on a
// master's clock holds its master's rate there, and keeps it; a board on its
// own clock that records or acquires is left alone, and takes the rate when
// it comes onto the unit's clock (TakeClock).
int32_t GiveRate(CMainDoc* doc, TQ8_HANDLE board, double rate)
{
    const int32_t source = GetAdcClockSourceTQ8(board, 1);
    if (source == TQ8_CLOCK_SLAVE1 || source == TQ8_CLOCK_SLAVE2
        || (source != TQ8_CLOCK_EXTERNAL && doc && !doc->IsIdle()))
        return 0;
    return CMainDoc::GiveExternalClockRate(doc, board, rate);
}

// A board on "External clock" that leaves its unit's output, or comes onto
// a unit's, changes its clock: refused while it or a board on its clock
// records or acquires. The busy boards, one line each; empty when none is.
std::wstring BindingRefusals(const CVltHub6Mgr* manager, const CDeviceManagerTQ8::HandleList& leaving,
                             TQ8_HANDLE coming, const CVltHub6Mgr::CSyncInst* unit)
{
    const CDeviceManagerTQ8* devices = manager->GetDeviceManager();
    if (!devices)
        return {};
    CDeviceManagerTQ8::HandleList busy;
    const auto add = [&](TQ8_HANDLE board, const CVltHub6Mgr::CSyncInst* onto) {
        if (!board)
            return;
        BoardClock after = BoardClockOf(manager, board);
        onto = after.source == TQ8_CLOCK_EXTERNAL ? onto : nullptr;
        after.unit = onto ? onto->GetId() : 0;
        if (onto && onto->GetObject())
            onto->GetObject()->GetDeviceClockRate(&after.external);
        for (TQ8_HANDLE b : BusyBoardsAgainst(*devices, manager, board, after))
            if (std::find(busy.begin(), busy.end(), b) == busy.end())
                busy.push_back(b);
    };
    for (TQ8_HANDLE board : leaving)
        add(board, nullptr);
    add(coming, unit);
    return BusyBoardsText(*devices, busy, L"\n");
}

// A line naming the board and the library's text for code.
void AddRefusal(std::wstring& refused, int32_t code, TQ8_HANDLE board)
{
    std::wstring text;
    FormatDeviceErrorText(text, code, nullptr, board);
    refused += (refused.empty() ? L"" : L"\n") + text;
}

std::wstring ObjectErrorText(IVltHUB6* object)
{
    CComBSTR text;
    if (!object || FAILED(object->GetErrorText(0, &text)))
        return {};
    return std::wstring(text.View());
}

uint32_t CountLocalUnits()
{
    CComPtr<IVltHUB6> object;
    if (FAILED(CreateHub6Object(object)))
        return 0;
    uint32_t count = 0;
    while (count < UINT32_MAX && SUCCEEDED(object->OpenLocal(count + 1))) {
        ++count;
        object->Close();
    }
    return count;
}

} // namespace

// ---- Free routines ---------------------------------------------------------------------

int32_t ExternalClockRefusal(TQ8_HANDLE board, double rate)
{
    return RateRefusal(board, rate, GetAdcClockSourceTQ8(board, 1), GetExtClockDivider1TQ8(board, 1),
                       GetExtClockDivider2TQ8(board, 1));
}

HRESULT CreateHub6Object(CComPtr<IVltHUB6>& object)
{
    object.Release();
    CLSID clsid;
    HRESULT hr = CLSIDFromProgID(kHub6ProgId, &clsid);
    if (FAILED(hr))
        return hr;
    return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IVltHUB6::iid, reinterpret_cast<void**>(&object));
}

bool IsHub6SoftwareInstalled()
{
    SoftwareState& state = State();
    std::lock_guard lock(state.mutex);
    if (!state.installed) {
        CComPtr<IVltHUB6> object;
        state.installed = SUCCEEDED(CreateHub6Object(object));
    }
    return *state.installed;
}

uint32_t GetLocalHub6DeviceCount()
{
    SoftwareState& state = State();
    std::lock_guard lock(state.mutex);
    if (!state.localCount)
        state.localCount = CountLocalUnits();
    return *state.localCount;
}

void ForgetHub6SoftwareState()
{
    SoftwareState& state = State();
    std::lock_guard lock(state.mutex);
    state.installed.reset();
    state.localCount.reset();
}

bool EnumRemoteHub6Devices(const wchar_t* server, uint16_t port, std::vector<uint32_t>& serials,
                           std::wstring* error)
{
    CComPtr<IVltHUB6> object;
    if (FAILED(CreateHub6Object(object))) {
        if (error)
            *error = kNotInstalled;
        return false;
    }
    CComBSTR name(server ? server : L"");
    uint32_t count = 0;
    CComVariant list;
    if (FAILED(object->ListServerDevices(name, port, &count, &list))) {
        if (error)
            *error = ObjectErrorText(object);
        return false;
    }
    if (count == 0)
        return true;
    if (list.vt != (VT_ARRAY | VT_UI4) || !list.parray || list.parray->rgsabound[0].cElements < count)
        return false;
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(list.parray, &data)))
        return false;
    const auto* values = static_cast<const uint32_t*>(data);
    serials.insert(serials.end(), values, values + count);
    SafeArrayUnaccessData(list.parray);
    return true;
}

bool FormatHub6ErrorText(std::wstring& text, const wchar_t* context, IVltHUB6* object)
{
    text.clear();
    if (!object)
        return false;
    const std::wstring error = ObjectErrorText(object);
    CComBSTR name;
    if (SUCCEEDED(object->GetStringItem(kHub6ItemErrorName, &name)) && name.Length() != 0)
        text.append(name.View()).append(L": ");
    if (context)
        text += context;
    text += error;
    return true;
}

// ---- CSyncInst ------------------------------------------------------------------------

CVltHub6Mgr::CSyncInst::CSyncInst(CVltHub6Mgr* manager, int32_t id, IVltHUB6* object)
    : m_manager(manager), m_id(id), m_object(object)
{
}

CVltHub6Mgr::CSyncInst::CSyncInst(CSyncInst&& other) noexcept
    : m_manager(other.m_manager),
      m_id(other.m_id),
      m_object(std::move(other.m_object)),
      m_server(std::move(other.m_server)),
      m_port(other.m_port)
{
    for (int i = 0; i < kOutputCount; ++i)
        m_outputs[i] = std::exchange(other.m_outputs[i], nullptr);
}

CVltHub6Mgr::CSyncInst& CVltHub6Mgr::CSyncInst::operator=(CSyncInst&& other) noexcept
{
    if (this == &other)
        return *this;
    DetachAll();
    m_manager = other.m_manager;
    m_id = other.m_id;
    m_object = std::move(other.m_object);
    m_server = std::move(other.m_server);
    m_port = other.m_port;
    for (int i = 0; i < kOutputCount; ++i)
        m_outputs[i] = std::exchange(other.m_outputs[i], nullptr);
    return *this;
}

CVltHub6Mgr::CSyncInst::~CSyncInst()
{
    DetachAll();
}

void CVltHub6Mgr::CSyncInst::DetachAll()
{
    for (int i = 0; i < kOutputCount; ++i) {
        CMainDoc* doc = DocumentOf(std::exchange(m_outputs[i], nullptr));
        if (doc && doc->GetSyncDeviceId() == m_id)
            doc->SetSyncDevice(0);
    }
}

void CVltHub6Mgr::CSyncInst::SetRemoteLocation(const std::wstring& server, uint16_t port)
{
    m_server = server;
    m_port = port;
}

std::wstring CVltHub6Mgr::CSyncInst::GetName() const
{
    CComBSTR name;
    if (!m_object || FAILED(m_object->GetStringItem(kHub6ItemDisplayName, &name)))
        return {};
    return std::wstring(name.View());
}

TQ8_HANDLE CVltHub6Mgr::CSyncInst::GetOutputDevice(int index) const
{
    return index >= 0 && index < kOutputCount ? m_outputs[index] : nullptr;
}

CMainDoc* CVltHub6Mgr::CSyncInst::DocumentOf(TQ8_HANDLE handle) const
{
    if (!handle || !m_manager || !m_manager->GetDeviceManager())
        return nullptr;
    return m_manager->GetDeviceManager()->GetDocument(handle);
}

CMainDoc* CVltHub6Mgr::CSyncInst::GetOutputDocument(int index) const
{
    return DocumentOf(GetOutputDevice(index));
}

int CVltHub6Mgr::CSyncInst::FindOutputOfDevice(TQ8_HANDLE handle) const
{
    if (!handle)
        return -1;
    for (int i = 0; i < kOutputCount; ++i)
        if (m_outputs[i] == handle)
            return i;
    return -1;
}

bool CVltHub6Mgr::CSyncInst::IsBoundElsewhere(TQ8_HANDLE handle, int index) const
{
    const int own = FindOutputOfDevice(handle);
    if (own != -1 && own != index)
        return true;
    if (!m_manager)
        return false;
    for (const auto& [id, inst] : m_manager->m_instances)
        if (&inst != this && inst.FindOutputOfDevice(handle) != -1)
            return true;
    return false;
}

bool CVltHub6Mgr::CSyncInst::SetOutputDevice(int index, TQ8_HANDLE handle)
{
    if (index < 0 || index >= kOutputCount)
        return false;
    if (m_outputs[index] == handle)
        return true;
    // A board that records or acquires keeps what it samples on: the board
    // leaving the output and the one coming onto it.
    if (m_manager) {
        if (std::wstring busy = BindingRefusals(m_manager, {m_outputs[index]}, handle, this); !busy.empty()) {
            m_manager->m_lastError = std::move(busy);
            return false;
        }
    }
    return PutOnOutput(index, handle);
}

bool CVltHub6Mgr::CSyncInst::PutOnOutput(int index, TQ8_HANDLE handle)
{
    if (handle) {
        if (GetSyncConfigurationTQ8(handle, 1) != 1)
            return false;
        if (const CMainDoc* doc = DocumentOf(handle)) {
            const int32_t boundId = doc->GetSyncDeviceId();
            if (boundId != 0 && boundId != m_id)
                return false;
            if (boundId == m_id && doc->GetSyncOutputIndex() != -1 && doc->GetSyncOutputIndex() != index)
                return false;
        }
        // A board without a document is held to the same rule by the outputs themselves.
        if (IsBoundElsewhere(handle, index) || !TakeRate(handle))
            return false;
    }
    CMainDoc* oldDoc = DocumentOf(m_outputs[index]);
    if (oldDoc && oldDoc->GetSyncDeviceId() == m_id)
        oldDoc->SetSyncDevice(0);
    m_outputs[index] = handle;
    if (CMainDoc* doc = DocumentOf(handle)) {
        doc->SetSyncDevice(m_id, index);
        doc->FollowClockChange();
    }
    if (m_manager)
        m_manager->SetModified();
    return true;
}

// The board's external clock is this unit's once bound: the library is told
// its rate, so that the board reports it when clocked by the unit. A board
// that cannot run at it is not bound; the manager's last error says why.
bool CVltHub6Mgr::CSyncInst::TakeRate(TQ8_HANDLE board)
{
    const int32_t rc = TakeClock(board);
    if (rc != 0 && m_manager) {
        m_manager->m_lastError.clear();
        AddRefusal(m_manager->m_lastError, rc, board);
    }
    return rc == 0;
}

int32_t CVltHub6Mgr::CSyncInst::TakeClock(TQ8_HANDLE board) const
{
    double rate = 0.0;
    if (!m_object || FAILED(m_object->GetDeviceClockRate(&rate)))
        return 0;
    const int32_t rc = ExternalClockRefusal(board, rate);
    return rc != 0 ? rc : GiveRate(DocumentOf(board), board, rate);
}

std::wstring CVltHub6Mgr::CSyncInst::RateRefusals(double rate) const
{
    std::wstring refused = RecordingRefusals();
    for (int i = 0; i < kOutputCount; ++i)
        if (GetOutputDocument(i)) {
            if (const int32_t rc = ExternalClockRefusal(m_outputs[i], rate); rc != 0)
                AddRefusal(refused, rc, m_outputs[i]);
            AddSlaveRefusals(refused, m_outputs[i], rate);
        }
    return refused;
}

// A board that samples on the unit's clock, bound or a bound master's slave,
// keeps its rate while it records or acquires.
std::wstring CVltHub6Mgr::CSyncInst::RecordingRefusals() const
{
    CDeviceManagerTQ8* devices = m_manager ? m_manager->GetDeviceManager() : nullptr;
    if (!devices)
        return {};
    return BusyBoardsText(*devices, BusyBoardsOnUnit(*devices, *m_manager, m_id), L"\n");
}

// A master on the unit's clock passes its ADC's clock on to the slaves on
// its clock: they run at it too, so they are held to it as the bound boards are.
void CVltHub6Mgr::CSyncInst::AddSlaveRefusals(std::wstring& refused, TQ8_HANDLE master, double rate) const
{
    CDeviceManagerTQ8* devices = m_manager ? m_manager->GetDeviceManager() : nullptr;
    CDeviceManagerTQ8::HandleList slaves;
    if (!devices || GetAdcClockSourceTQ8(master, 1) != TQ8_CLOCK_EXTERNAL || devices->GetSlaves(master, slaves) == 0)
        return;
    const double masterAdcRate = UnitAdcRate(master, rate);
    for (TQ8_HANDLE slave : slaves) {
        const int32_t source = GetAdcClockSourceTQ8(slave, 1);
        if (source != TQ8_CLOCK_SLAVE1 && source != TQ8_CLOCK_SLAVE2)
            continue;
        if (const int32_t rc = tq8::AdcRateRefusal(masterAdcRate, GetAdcInterleaveEnableTQ8(slave, 1) > 0); rc != 0)
            AddRefusal(refused, rc, slave);
    }
}

int32_t CVltHub6Mgr::CSyncInst::ClockRefusal(TQ8_HANDLE board, int32_t source, int32_t divider1,
                                             int32_t divider2) const
{
    double rate = 0.0;
    if (!m_object || FAILED(m_object->GetDeviceClockRate(&rate)))
        return 0;
    return RateRefusal(board, rate, source, divider1, divider2);
}

// Every bound board is given the rate, also after one has refused it, so
// that as many as can follow the unit do; each board's views show it as it
// now is.
std::wstring CVltHub6Mgr::CSyncInst::GiveRateToBoards(double rate)
{
    std::wstring refused;
    for (int i = 0; i < kOutputCount; ++i) {
        CMainDoc* doc = GetOutputDocument(i);
        if (!doc)
            continue;
        if (const int32_t rc = GiveRate(doc, m_outputs[i], rate); rc != 0)
            AddRefusal(refused, rc, m_outputs[i]);
        doc->FollowClockChange();
    }
    return refused;
}

bool CVltHub6Mgr::CSyncInst::SetClockRate(double rate)
{
    // A rate that a bound board cannot run at changes nothing, neither the
    // unit nor any board.
    if (std::wstring refused = RateRefusals(rate); !refused.empty()) {
        if (m_manager)
            m_manager->m_lastError = std::move(refused);
        return false;
    }
    HRESULT hr = m_object ? m_object->SetDeviceClockRate(rate) : E_POINTER;
    std::wstring refused;
    if (SUCCEEDED(hr)) {
        if (m_manager)
            m_manager->SetModified();
        refused = GiveRateToBoards(rate);
        hr = m_object->SynchronizeExternal();
    }
    if (SUCCEEDED(hr) && refused.empty())
        return true;
    if (m_manager)
        m_manager->m_lastError = FAILED(hr) ? ObjectErrorText(m_object) : refused;
    return false;
}

// ---- CVltHub6Mgr ----------------------------------------------------------------------

CVltHub6Mgr::~CVltHub6Mgr()
{
    RemoveAllInstances();
}

CVltHub6Mgr::CSyncInst* CVltHub6Mgr::FindInstance(int32_t id)
{
    auto it = m_instances.find(id);
    return it == m_instances.end() ? nullptr : &it->second;
}

const CVltHub6Mgr::CSyncInst* CVltHub6Mgr::FindInstance(int32_t id) const
{
    auto it = m_instances.find(id);
    return it == m_instances.end() ? nullptr : &it->second;
}

int32_t CVltHub6Mgr::FindInstanceBySerial(uint32_t serial) const
{
    if (serial == 0)
        return 0;
    for (const auto& [id, inst] : m_instances) {
        uint32_t s = 0;
        if (inst.GetObject() && SUCCEEDED(inst.GetObject()->GetSerialNumber(&s)) && s == serial)
            return id;
    }
    return 0;
}

uint32_t CVltHub6Mgr::GetInstanceIds(std::vector<int32_t>& ids) const
{
    for (const auto& entry : m_instances)
        ids.push_back(entry.first);
    return static_cast<uint32_t>(m_instances.size());
}

uint32_t CVltHub6Mgr::GetInstanceSerial(int32_t id) const
{
    const CSyncInst* inst = FindInstance(id);
    uint32_t serial = 0;
    if (!inst || !inst->GetObject() || FAILED(inst->GetObject()->GetSerialNumber(&serial)))
        return 0;
    return serial;
}

bool CVltHub6Mgr::GetInstanceErrorText(std::wstring& text, const wchar_t* context, int32_t id) const
{
    const CSyncInst* inst = FindInstance(id);
    if (!inst) {
        text.clear();
        return false;
    }
    return FormatHub6ErrorText(text, context, inst->GetObject());
}

uint32_t CVltHub6Mgr::AllocateVirtualSerial()
{
    uint32_t serial = m_nextVirtualSerial;
    // Serial 0 names no unit, so the count skips it when it wraps.
    while (serial == 0 || FindInstanceBySerial(serial) != 0)
        ++serial;
    m_nextVirtualSerial = serial + 1;
    return serial;
}

void CVltHub6Mgr::SetObjectError(IVltHUB6* object, const wchar_t* context)
{
    FormatHub6ErrorText(m_lastError, context, object);
}

int32_t CVltHub6Mgr::AddInstance(IVltHUB6* object)
{
    uint32_t serial = 0;
    if (!object)
        return 0;
    // A unit whose serial cannot be read could be neither matched nor saved.
    if (FAILED(object->GetSerialNumber(&serial)) || serial == 0) {
        SetObjectError(object);
        return 0;
    }
    if (int32_t existing = FindInstanceBySerial(serial))
        return existing;
    if (m_nextId <= 0)
        return 0; // every id has been used
    try {
        const int32_t id = m_nextId;
        m_instances.emplace(id, CSyncInst(this, id, object));
        ++m_nextId;
        SetModified();
        return id;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

int32_t CVltHub6Mgr::ConnectLocal(uint32_t index)
{
    CComPtr<IVltHUB6> object;
    if (FAILED(CreateHub6Object(object))) {
        m_lastError = kNotInstalled;
        return 0;
    }
    if (FAILED(object->OpenLocal(index))) {
        SetObjectError(object);
        return 0;
    }
    return AddInstance(object);
}

int32_t CVltHub6Mgr::AddVirtual(uint32_t serial)
{
    CComPtr<IVltHUB6> object;
    if (FAILED(CreateHub6Object(object))) {
        m_lastError = kNotInstalled;
        return 0;
    }
    if (serial == 0)
        serial = AllocateVirtualSerial();
    if (FAILED(object->OpenVirtual(serial, 1))) {
        SetObjectError(object);
        return 0;
    }
    return AddInstance(object);
}

int32_t CVltHub6Mgr::ConnectRemote(const wchar_t* server, uint16_t port, uint32_t serial, bool isVirtual)
{
    CComPtr<IVltHUB6> object;
    if (FAILED(CreateHub6Object(object))) {
        m_lastError = kNotInstalled;
        return 0;
    }
    CComBSTR name(server ? server : L"");
    HRESULT hr;
    if (isVirtual) {
        if (serial == 0)
            serial = AllocateVirtualSerial();
        hr = object->ConnectRemoteVirtualDevice(serial, 1, 0, port, name, 0, 0);
    } else {
        hr = object->ConnectRemoteDevice(serial, 0, port, name, 0, 0);
    }
    if (FAILED(hr)) {
        SetObjectError(object);
        return 0;
    }
    const int32_t id = AddInstance(object);
    if (CSyncInst* inst = FindInstance(id))
        inst->SetRemoteLocation(server ? server : L"", port);
    return id;
}

int32_t CVltHub6Mgr::ConnectServerDevices(const wchar_t* server, uint16_t port, std::vector<int32_t>& ids,
                                          bool warnWhenEmpty)
{
    std::vector<uint32_t> serials;
    if (!EnumRemoteHub6Devices(server, port, serials)) {
        if (!warnWhenEmpty)
            AfxMessageBox(L"Remote server test failed. Server may be down or server parameters may be wrong.",
                          MB_ICONERROR);
        return 0;
    }
    if (serials.empty()) {
        if (warnWhenEmpty)
            AfxMessageBox(L"Server is running but has no HUB3300-6 devices", MB_ICONWARNING);
        return 0;
    }
    int32_t count = 0;
    for (uint32_t serial : serials) {
        if (int32_t id = ConnectRemote(server, port, serial, false)) {
            ids.push_back(id);
            ++count;
        }
    }
    return count;
}

int32_t CVltHub6Mgr::ConnectAllLocal()
{
    const uint32_t n = GetLocalHub6DeviceCount();
    int32_t count = 0;
    for (uint32_t index = 1; index <= n; ++index) {
        CComPtr<IVltHUB6> object;
        if (FAILED(CreateHub6Object(object)))
            return -1;
        if (FAILED(object->OpenLocal(index)))
            continue;
        if (AddInstance(object) != 0)
            ++count;
    }
    return count;
}

bool CVltHub6Mgr::RemoveInstance(int32_t id)
{
    // Its outputs go with it: not while a board on them, or on a master on
    // them, records or acquires.
    if (const CSyncInst* inst = FindInstance(id)) {
        const CDeviceManagerTQ8::HandleList outputs(std::begin(inst->m_outputs), std::end(inst->m_outputs));
        if (std::wstring busy = BindingRefusals(this, outputs, nullptr, nullptr); !busy.empty()) {
            m_lastError = std::move(busy);
            return false;
        }
    }
    auto node = m_instances.extract(id);
    if (node.empty())
        return false;
    SetModified();
    // The instance ends here, after it has left the map, so that documents
    // told of the unbinding no longer find it.
    return true;
}

void CVltHub6Mgr::RemoveAllInstances()
{
    auto ending = std::move(m_instances);
    m_instances.clear();
    ending.clear();
}

void CVltHub6Mgr::DetachDevice(TQ8_HANDLE handle)
{
    if (!handle)
        return;
    for (auto& [id, inst] : m_instances) {
        const int index = inst.FindOutputOfDevice(handle);
        if (index != -1)
            inst.PutOnOutput(index, nullptr);
    }
}

bool CVltHub6Mgr::ShowDeviceSettings(int32_t id, QWidget* owner, DISPID initialProperty)
{
    CSyncInst* inst = FindInstance(id);
    if (!inst || !inst->GetObject())
        return false;
    CComPtr<IVltHUB6> object(inst->GetObject()); // the instance may end while the page shows
    double before = 0.0;
    object->GetDeviceClockRate(&before);

    CComPtr<IVltPropertyPage> page;
    if (FAILED(CoCreateInstance(CLSID_VltHUB6PropPage, nullptr, CLSCTX_INPROC_SERVER, IVltPropertyPage::iid,
                                reinterpret_cast<void**>(&page))))
        return false;
    IUnknown* objects[] = {object.p};
    CComBSTR caption(kFrameCaption);
    if (FAILED(page->SetObjects(1, objects)) || FAILED(page->ShowFrame(owner, caption, 0, 0, initialProperty)))
        return false;
    page->SetObjects(0, nullptr);

    double after = 0.0;
    const CSyncInst* shown = FindInstance(id);
    if (FAILED(object->GetDeviceClockRate(&after)) || after == before || !shown)
        return true;
    SetModified();
    if (const std::wstring refused = shown->RateRefusals(after); !refused.empty())
        RefuseDeviceRate(*shown, before, after, refused, owner);
    else
        OnDeviceSettingsChanged(id);
    return true;
}

void CVltHub6Mgr::RefuseDeviceRate(const CSyncInst& inst, double previous, double refusedRate,
                                   const std::wstring& refused, QWidget* owner)
{
    m_lastError = refused;
    if (FAILED(inst.GetObject()->SetDeviceClockRate(previous))) {
        // The unit runs on at the refused rate: the box says so, and the
        // bound boards' views show the unit's rate as it is.
        wchar_t context[128];
        std::swprintf(context, std::size(context),
                      L"The clock rate stays at %0.3f MHz; %0.3f MHz could not be set back: ", refusedRate, previous);
        std::wstring kept;
        FormatHub6ErrorText(kept, context, inst.GetObject());
        m_lastError += (m_lastError.ends_with(L'\n') ? L"\n" : L"\n\n") + kept;
        for (int i = 0; i < kOutputCount; ++i)
            if (CMainDoc* doc = inst.GetOutputDocument(i))
                doc->FollowClockChange();
    }
    vlt::ShowMessageBox(kHub6RateRefusedContext + m_lastError, MB_ICONERROR, owner);
}

bool CVltHub6Mgr::ApplyClockToBoards(int32_t id)
{
    CSyncInst* inst = FindInstance(id);
    if (!inst || !inst->GetObject())
        return false;
    double rate = 0.0;
    if (FAILED(inst->GetObject()->GetDeviceClockRate(&rate))) {
        m_lastError = ObjectErrorText(inst->GetObject());
        return false;
    }
    return inst->SetClockRate(rate);
}

bool CVltHub6Mgr::GetInstanceSettings(int32_t id, std::string& xml)
{
    CSyncInst* inst = FindInstance(id);
    if (!inst || !inst->GetObject())
        return false;
    CComBSTR text;
    if (FAILED(inst->GetObject()->SaveSettingsToString(&text))) {
        SetObjectError(inst->GetObject());
        return false;
    }
    xml = vlt::WideToUtf8(text.View());
    return true;
}

bool CVltHub6Mgr::SetInstanceSettings(int32_t id, const std::string& xml)
{
    CSyncInst* inst = FindInstance(id);
    if (!inst || !inst->GetObject())
        return false;
    CComBSTR text(vlt::Utf8ToWide(xml));
    if (FAILED(inst->GetObject()->LoadSettingsFromString(text))) {
        SetObjectError(inst->GetObject());
        return false;
    }
    return true;
}

void CVltHub6Mgr::SetModified()
{
    if (m_devices)
        m_devices->SetModified();
}

void CVltHub6Mgr::OnDeviceSettingsChanged(int32_t id)
{
    CSyncInst* inst = FindInstance(id);
    if (!inst || !inst->GetObject())
        return;
    double rate = 0.0;
    if (FAILED(inst->GetObject()->GetDeviceClockRate(&rate))) {
        for (int i = 0; i < kOutputCount; ++i)
            if (CMainDoc* doc = inst->GetOutputDocument(i))
                doc->FollowClockChange();
    } else if (const std::wstring refused = inst->GiveRateToBoards(rate); !refused.empty()) {
        // The bound boards run on the new rate: the library is told, as when
        // the rate is set from a board's clock page, and a board that refuses
        // it is named as there.
        m_lastError = refused;
        vlt::ShowMessageBox(kHub6RateRefusedContext + refused, MB_ICONERROR);
    }
    inst->GetObject()->SynchronizeExternal();
}
