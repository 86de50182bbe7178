object text: TText
  Caption = 'a'#55296'b'
  object label1: TLabel
    Caption = #57343#55295#57344#1114111
  end
end
