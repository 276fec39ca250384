// The format description and the observer machinery that carries it.
#include "QDQFormatSetting.h"

#include "ZvTestSupport.h"

#include <memory>

namespace {

// Each callback appends the recorder's name to a shared log, so one comparison shows who was
// called, how often and in what order. The log is borrowed and must outlive the recorder.
struct Recorder : QDQFormatSettingObserver
{
    Recorder(std::vector<std::string>* log, std::string name) : m_log(log), m_name(std::move(name)) {}
    void updatedFormatInfoUi() override { m_log->push_back(m_name); }
    std::vector<std::string>* m_log;
    std::string m_name;
};

struct Manager : QDQBaseFromatManager
{
    // InitSubject is called from this constructor body, where virtual calls already reach the
    // overrides below. During the base constructor they would not.
    Manager() { InitSubject(); }
    QDQBaseFormatSetting* createFormatSetting() override { return new QDQBaseFormatSetting(); }
    void InitFormatSetting() override {}
};

} // namespace

TEST(FormatInfo, ResetValuesAndComparison)
{
    QDQFormatInfo info;
    // The rate starts as 0/1, so dividing by the denominator is defined even before a rate is set.
    EXPECT_EQ(info.nFrameRateDen, 1);
    EXPECT_EQ(info.nFrameRateNum, 0);
    // QString tells null from empty. The reset value is an empty string that is not null.
    EXPECT_FALSE(info.strFormat.isNull());
    EXPECT_TRUE(info.strFormat.isEmpty());
    QDQFormatInfo other = info;
    EXPECT_EQ(info, other);
    other.strEncoder = "H264";
    EXPECT_NE(info, other);
    other.reset();
    EXPECT_EQ(info, other);

    QDQSrcVideoInfo src;
    EXPECT_TRUE(src.bHasVideo);
    EXPECT_FALSE(src.bDisc);
    // Size and buffer belong together: the copy needs the size to know how many bytes to
    // duplicate.
    src.nVideoExtraSize = 3;
    src.pVideoExtra = new unsigned char[3]{1, 2, 3};
    QDQSrcVideoInfo copy(src);
    EXPECT_NE(copy.pVideoExtra, src.pVideoExtra);
    // Equality looks at the bytes, not the addresses: two separate buffers with 1, 2, 3 are equal,
    // and changing one byte to 9 in the copy ends that without touching src.
    EXPECT_EQ(copy, src);
    copy.pVideoExtra[2] = 9;
    EXPECT_NE(copy, src);
    copy.reset();
    EXPECT_EQ(copy.pVideoExtra, nullptr);
    EXPECT_EQ(copy.nVideoExtraSize, 0u);
}

TEST(FormatObservers, AttachDetachAndNotify)
{
    std::vector<std::string> log;
    QVEBaseObserverSubject subject;
    Recorder a(&log, "a");
    Recorder b(&log, "b");
    subject.attach(&a);
    // A second attach of the same observer is ignored, otherwise the log would read a, a, b. Null
    // is ignored too.
    subject.attach(&a);
    subject.attach(&b);
    subject.attach(nullptr);
    EXPECT_EQ(a.subject(), &subject);
    subject.notify();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));

    Recorder stranger(&log, "s");
    subject.detach(&stranger);
    subject.detach(&a);
    // Detaching stops the calls but leaves the observer's link, so subject() does not tell whether
    // it is still attached.
    EXPECT_EQ(a.subject(), &subject);
    log.clear();
    subject.notify();
    EXPECT_EQ(log, (std::vector<std::string>{"b"}));
}

// Each side unlinks itself from the other when destroyed, so either may go first. A missed unlink
// would make notify() call a dead observer.
TEST(FormatObservers, DestroyedObserversAreNeverCalled)
{
    std::vector<std::string> log;
    QVEBaseObserverSubject subject;
    Recorder kept(&log, "kept");
    {
        Recorder gone(&log, "gone");
        subject.attach(&gone);
        subject.attach(&kept);
    }
    subject.notify();
    EXPECT_EQ(log, (std::vector<std::string>{"kept"}));

    // A subject that goes first leaves its observers unlinked.
    auto early = std::make_unique<QVEBaseObserverSubject>();
    Recorder late(&log, "late");
    early->attach(&late);
    // Resetting by hand makes the subject go first; at the end of the scope "late" would be
    // destroyed before it.
    early.reset();
    EXPECT_EQ(late.subject(), nullptr);
}

TEST(FormatObservers, PublishingTellsTheOthersOnce)
{
    std::vector<std::string> log;
    Manager manager;
    EXPECT_EQ(manager.getFormatInfo(), QDQFormatInfo());
    EXPECT_EQ(manager.getFormatInfo().nFrameRateDen, 1);

    QDQFormatSettingSubject* subject = manager.fromatObserverSubject();
    auto first = std::make_unique<Recorder>(&log, "first");
    Recorder second(&log, "second");
    subject->attach(first.get());
    subject->attach(&second);
    EXPECT_EQ(first->getFormatSetting(), manager.getFormatSetting());

    QDQFormatInfo info;
    // Publishing information equal to what is held is dropped without a notification.
    manager.setFormatInfo(info); // equal to the held one
    EXPECT_TRUE(log.empty());
    info.strEncoder = "Same as source";
    manager.setFormatInfo(info);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(second.getFormatInfo().strEncoder, "Same as source");

    log.clear();
    info.nWidth = 640;
    // An observer that publishes is left out of the round, so only "first" hears of it. The width
    // was changed beforehand because equal information would be dropped.
    second.setFormatInfo(info);
    EXPECT_EQ(log, (std::vector<std::string>{"first"}));

    first.reset();
    log.clear();
    info.nWidth = 320;
    manager.setFormatInfo(info);
    EXPECT_EQ(log, (std::vector<std::string>{"second"}));

    Recorder loose(&log, "loose");
    // An observer that was never attached has no setting, so reads fall back to default
    // information.
    EXPECT_EQ(loose.getFormatSetting(), nullptr);
    EXPECT_EQ(loose.getFormatInfo(), QDQFormatInfo());
    loose.setFormatInfo(info); // no setting: nothing happens
}

// The page is declared outside the manager's scope and survives it. Its link is cleared as the
// manager goes, after which it reads defaults like an observer that was never attached.
TEST(FormatObservers, ObserversMayOutliveTheManager)
{
    std::vector<std::string> log;
    Recorder page(&log, "page");
    {
        Manager manager;
        manager.fromatObserverSubject()->attach(&page);
        EXPECT_NE(page.subject(), nullptr);
    }
    EXPECT_EQ(page.subject(), nullptr);
    EXPECT_EQ(page.getFormatInfo(), QDQFormatInfo());
}
