#pragma once

#include "hyperlink/CHyperLink.h"
#include "platform/Dialog.h"

namespace app {

// The About box: icon, product line, both credit lines and the web address as a link. OK, Esc
// and the close box end it.
class AboutDialog : public platform::Dialog {
    Q_OBJECT

  public:
    explicit AboutDialog(QWidget* parent = nullptr);
    ~AboutDialog() override;

    // The second credit line, unscrambled (what control 1022 shows).
    static QString CreditText();

  protected:
    bool OnInitDialog() override;

  private:
    void DoDataExchange();

    hyperlink::CHyperLink m_link;
};

}  // namespace app
